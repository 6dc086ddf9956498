// The preview of the current picture and its quarter turns.

#include "ScannerDlg.h"

#include "library/PictureTurn.h"
#include "library/Thumbnail.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/PictureControl.h"

#include <QRegion>

namespace {

const QString kCantTurnText = QStringLiteral("无法旋转这张图片。");

}  // namespace

// Only a click on the strip changes the current picture; moving the selection with the
// keyboard does not.
void CScannerDlg::OnClickPictureList()
{
    const int selected = SelectedPicture();
    if (selected < 0)
        return;
    m_strCurrentPicture = m_pictures.At(selected);
    ShowPreview();
}

// Shows the current picture decoded only as large as the preview shows it, read from its
// file once and again whenever the file changes; a file that can't be read leaves the
// preview empty.
void CScannerDlg::ShowPreview()
{
    if (m_strCurrentPicture.isEmpty() || !m_preview)
        return;
    m_pPreviewImage =
        std::make_unique<QImage>(m_previewCache.Read(m_strCurrentPicture, m_preview->PixelSize()));
    m_preview->SetPicture(*m_pPreviewImage);
}

// The window's own repaints read the preview again. A control that repaints itself alone
// (a button's hover, the text box) also has the window paint what lies beneath it here,
// which is no repaint of the window and must not decode the picture every time.
bool CScannerDlg::IsWindowRepaint(const QRegion& region) const
{
    QRegion beyondControls = region;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child != m_preview && child->isVisible())
            beyondControls -= child->geometry();
    }
    return !beyondControls.isEmpty();
}

void CScannerDlg::OnRotateLeft()
{
    TurnPictures(EQuarterTurn::CounterClockwise);
}

void CScannerDlg::OnRotateRight()
{
    TurnPictures(EQuarterTurn::Clockwise);
}

// The file is turned first, from the full picture, and the preview follows only a turn that
// was made: it never shows what the file does not hold. A turn that can't be made (a
// picture too large to decode, a file that can't be rewritten) is told.
void CScannerDlg::TurnCurrentPicture(EQuarterTurn turn)
{
    if (!m_pPreviewImage || m_pPreviewImage->isNull())
        return;
    if (!TurnPictureFile(m_strCurrentPicture, turn)) {
        ShowErrorBox(kCantTurnText);
        return;
    }
    // The kept preview no longer is what the file holds; the next repaint reads it again.
    m_previewCache.Drop();
    *m_pPreviewImage = TurnedImage(*m_pPreviewImage, turn);
    m_preview->SetPicture(*m_pPreviewImage);
    RemakeThumbnails(m_strCurrentPicture);
}

// The strip shows every picture as its file holds it: each place of a file that changed
// gets its thumbnail made again from the file, as a new picture's is.
void CScannerDlg::RemakeThumbnails(const QString& path)
{
    if (!m_pThumbnails || !m_list)
        return;
    const QImage thumbnail = MakeThumbnail(path);
    for (const qsizetype row : m_pictures.IndexesOf(path)) {
        const int image = m_list->ItemImage(int(row));
        m_pThumbnails->Set(image, thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(thumbnail));
        m_list->SetItemImage(int(row), image);
    }
}
