// Commands on a selection of several pictures: each picture in turn, in the strip's order,
// the bar going for more than one, and one box at the end for all that failed.

#include "ScannerDlg.h"

#include "BoxList.h"

#include "library/PictureTurn.h"
#include "library/Thumbnail.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/ProgressBar.h"

#include <QApplication>
#include <QCoreApplication>

#include <utility>

namespace {

const QString kCantTurnSomeText = QStringLiteral("这些图片无法旋转：");
const QString kCantTurnText = QStringLiteral("无法旋转这张图片。");

// Drops the mouse's and the keyboard's events for as long as it lives.
class CUserInputDropped : public QObject {
public:
    CUserInputDropped() { qApp->installEventFilter(this); }
    ~CUserInputDropped() override { qApp->removeEventFilter(this); }
    CUserInputDropped(const CUserInputDropped&) = delete;
    CUserInputDropped& operator=(const CUserInputDropped&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
                return true;
            default:
                return false;
        }
    }
};

}  // namespace

bool CScannerDlg::SelectionIsMany() const
{
    return m_list && m_list->GetNextSelectedItem(m_list->GetNextSelectedItem(-1)) >= 0;
}

void CScannerDlg::TurnPictures(EQuarterTurn turn)
{
    if (!SelectionIsMany()) {
        TurnCurrentPicture(turn);
        return;
    }
    RunOnSelection(kCantTurnSomeText, [this, turn](const QString& path) {
        if (!TurnPictureFile(path, turn))
            return kCantTurnText;
        RemakeThumbnails(path);
        if (path == m_strCurrentPicture) {
            m_previewCache.Drop();
            ShowPreview();
        }
        return QString();
    });
}

void CScannerDlg::RunOnSelection(const QString& header, const std::function<QString(const QString&)>& one)
{
    // The pictures are taken before the first runs: a command that adds pictures (a page
    // straightened) never runs on what it added.
    QStringList paths;
    for (const int row : m_list->SelectedItems())
        paths << m_pictures.At(row);
    // The bar is shared with recognition and the PDF export; while one of them has it, the
    // pictures are done all the same, without it.
    const bool bar = paths.size() > 1 && !ProgressBarBusy();
    if (bar) {
        m_bRunningOnSelection = true;
        m_progress->SetRange(0, int(paths.size()));
        m_progress->SetPos(0);
        m_progress->show();
    }
    QStringList failures;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString failure = one(paths.at(i));
        if (!failure.isEmpty())
            failures << paths.at(i) + QStringLiteral("：") + failure;
        if (bar) {
            m_progress->SetPos(int(i + 1));
            // The window paints the bar and the preview meanwhile; the user's input waits.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    if (bar) {
        m_progress->hide();
        m_bRunningOnSelection = false;
    }
    if (failures.isEmpty())
        return;
    TakeWhatWaitedForTheBatch();
    ShowErrorBox(BoxList(header, failures));
    if (std::exchange(m_bCloseHeld, false))
        close();
}

// The user's input waited while the batch ran. Once the box is up, the window beneath is
// blocked and Qt drops what still waits for it, a close from the window manager included:
// so it is taken now. A close is held until the box is answered, and honoured then; the
// clicks and keys are dropped, as the box would have dropped them.
void CScannerDlg::TakeWhatWaitedForTheBatch()
{
    const CUserInputDropped dropped;
    m_bHoldClose = true;
    QCoreApplication::processEvents();
    m_bHoldClose = false;
}
