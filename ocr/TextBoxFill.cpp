#include "ocr/TextBoxFill.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>

namespace {

constexpr qsizetype kFirstSliceChars = 16 * 1024;
constexpr qsizetype kLargestSliceChars = 1024 * 1024;
// A slice takes about this long; one that took more than twice it halves the next.
constexpr qint64 kSliceGoalNs = 6'000'000;

// The box shows what has gone in this often; between those turns it isn't repainted, since
// a repaint can cost as much as a slice.
constexpr qint64 kRepaintEveryNs = 100'000'000;

const QChar kLineEnd = QLatin1Char('\n');

}  // namespace

bool HasLongLine(const QString& text)
{
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(kLineEnd, start);
        if (end < 0)
            end = text.size();
        if (end - start > kLongestShownLine)
            return true;
        start = end + 1;
    }
    return false;
}

QString BreakLongLines(const QString& text)
{
    if (!HasLongLine(text))
        return text;
    QString shown;
    shown.reserve(text.size() + text.size() / kLongestShownLine);
    qsizetype inLine = 0;
    for (const QChar character : text) {
        // Never between the two halves of a character outside the BMP.
        if (character == kLineEnd)
            inLine = 0;
        else if (inLine >= kLongestShownLine && !character.isLowSurrogate()) {
            shown += kLineEnd;
            inLine = 0;
        }
        if (character != kLineEnd)
            ++inLine;
        shown += character;
    }
    return shown;
}

CTextBoxFill::CTextBoxFill(QPlainTextEdit* box, QString text, std::function<void()> done)
    : QObject(box),
      m_box(box),
      m_viewport(box->viewport()),
      m_text(std::move(text)),
      m_sliceChars(kFirstSliceChars),
      m_done(std::move(done)),
      m_timer(new QTimer(this))
{
    m_box->clear();
    // Zero time: the next slice waits only for what the event loop has queued meanwhile.
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &CTextBoxFill::FillSlice);
    m_timer->start();
    m_sinceRepaint.start();
}

CTextBoxFill::~CTextBoxFill()
{
    if (m_viewport)
        m_viewport->setUpdatesEnabled(true);
}

void CTextBoxFill::FillSlice()
{
    if (m_next > 0 && m_sinceRepaint.nsecsElapsed() >= kRepaintEveryNs) {
        // A turn of its own, so that a slice and a repaint never add up.
        m_viewport->setUpdatesEnabled(true);
        m_viewport->repaint();
        m_viewport->setUpdatesEnabled(false);
        m_sinceRepaint.restart();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    qsizetype end = qMin(m_text.size(), m_next + m_sliceChars);
    if (end < m_text.size()) {
        // At a line's end, unless the slice holds less than one line.
        const qsizetype lineEnd = m_text.lastIndexOf(kLineEnd, end - 1);
        end = lineEnd >= m_next ? lineEnd + 1 : m_text.indexOf(kLineEnd, end) + 1;
        if (end <= 0)
            end = m_text.size();
    }
    const bool first = m_next == 0;
    QTextCursor cursor(m_box->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringView(m_text).mid(m_next, end - m_next).toString());
    m_next = end;
    // The first slice is shown at once; after that, once in a while, and the whole at the end.
    m_viewport->setUpdatesEnabled(first || m_next == m_text.size());
    const qint64 took = clock.nsecsElapsed();
    if (took > 2 * kSliceGoalNs)
        m_sliceChars = qMax<qsizetype>(1, m_sliceChars / 2);
    else if (took < kSliceGoalNs / 2)
        m_sliceChars = qMin(kLargestSliceChars, m_sliceChars * 2);
    if (m_next < m_text.size())
        return;
    m_timer->stop();
    m_text.clear();
    m_done();
}
