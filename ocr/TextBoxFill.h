#pragma once
// Filling the text box with a long recognized text without holding the window: the text
// goes in a slice at a time from the event loop, each slice as long as fits a few
// milliseconds, so the window repaints and answers between them. A slice ends at a line's
// end, since the box lays out a line again whenever text is added to it; a line so long
// that laying it out alone would hold the window is shown over several lines of the box
// (BreakLongLines, on the thread that read the text). The box is repainted with the first
// slice, every 100 ms in a turn of its own, and at the end, not after every slice: a
// repaint costs as much as a slice, and the text at its top, which it shows, does not
// change meanwhile.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QTimer;
class QWidget;

// The longest line the box shows as one: the box draws every visible line whole, so a
// screenful of lines of 2048 characters took it over 60 ms to paint.
inline constexpr qsizetype kLongestShownLine = 512;

// Any thread. `text` with a line break inserted after every kLongestShownLine characters
// of a line that has more; other text unchanged (and not copied).
bool HasLongLine(const QString& text);
QString BreakLongLines(const QString& text);

class CTextBoxFill : public QObject {
public:
    // GUI thread. Empties `box` and starts filling it with `text` from the event loop;
    // `done` runs once the last slice is in (it may ask for this fill's deleteLater, not
    // delete it). A child of `box`; the fill ends early when it is destroyed.
    CTextBoxFill(QPlainTextEdit* box, QString text, std::function<void()> done);
    ~CTextBoxFill() override;

private:
    void FillSlice();

    QPlainTextEdit* m_box;
    // Tracked: when the box goes, its viewport is destroyed before this fill, its child.
    QPointer<QWidget> m_viewport;
    QString m_text;
    qsizetype m_next = 0;
    qsizetype m_sliceChars;
    std::function<void()> m_done;
    QTimer* m_timer;
    QElapsedTimer m_sinceRepaint;
};
