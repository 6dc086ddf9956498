// The strip as the document being made: pictures deleted to the trash and brought back,
// moved, kept between runs, and a new document begun. The picture list, the trash and the
// state file are widget-free cores; this window keeps the strip's items in step with them.

#include "ScannerDlg.h"

#include "BoxList.h"

#include "library/CapturePaths.h"
#include "library/StripState.h"
#include "library/Thumbnail.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/ModalBoxes.h"
#include "platform/PictureControl.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMimeData>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

const QString kNotTrashedText = QStringLiteral("这些图片无法移到回收站，没有删除：");
const QString kNotRestoredText =
    QStringLiteral("这些图片无法从回收站恢复（原处已有文件，或回收站里已没有它）：");
// Changes that come faster than this (a burst of stills, a test adding thousands) are
// written together; a user's own changes are seconds apart and each is written at once.
constexpr int kStripSaveSpacingMs = 100;
// How long the kept strip's thumbnails may hold the event loop at a time: short enough that
// a click or a key between two slices is answered without a delay anyone sees, long enough
// that the strip isn't painted again for every thumbnail.
constexpr qint64 kThumbnailSliceMs = 40;

QList<int> Rows(const QList<qsizetype>& rows)
{
    return QList<int>(rows.begin(), rows.end());
}

}  // namespace

void CScannerDlg::OnDeletePictures()
{
    const QList<int> selected = m_list->SelectedItems();
    if (selected.isEmpty())
        return;
    const SDeleteResult result =
        m_trash.Delete(m_pictures, QList<qsizetype>(selected.begin(), selected.end()));
    // The selection is made anew below; kept while its items go, it would be brought up to
    // date at every one of them, a pass over the whole selection each time.
    if (!result.removed.isEmpty())
        m_list->clearSelection();
    for (auto row = result.removed.crbegin(); row != result.removed.crend(); ++row) {
        // An undo makes the thumbnail again from the file it brings back.
        if (m_pThumbnails)
            m_pThumbnails->Set(m_list->ItemImage(int(*row)), QPixmap());
        m_list->DeleteItem(int(*row));
    }
    if (!result.removed.isEmpty()) {
        const int next = int(result.removed.first());
        if (m_pictures.IndexesOf(m_strCurrentPicture).isEmpty())
            MakeCurrentNear(next);
        else if (m_pictures.Count() > 0)
            m_list->SelectItems({std::min(next, int(m_pictures.Count()) - 1)});
        StripChanged();
    }
    if (!result.notTrashed.isEmpty())
        ShowErrorBox(BoxList(kNotTrashedText, result.notTrashed));
}

void CScannerDlg::OnUndoDelete()
{
    if (!m_trash.CanUndo()) {
        BringBackPutAsideDocument();
        return;
    }
    const SUndoResult result = m_trash.Undo(m_pictures);
    // Each file's thumbnail is made once for all its entries that come back.
    QHash<QString, QPixmap> thumbnails;
    for (const qsizetype row : result.restored) {
        // The list has the entry already; the item follows at the same place.
        const QString& path = m_pictures.At(row);
        auto thumbnail = thumbnails.constFind(path);
        if (thumbnail == thumbnails.cend())
            thumbnail = thumbnails.insert(path, QPixmap::fromImage(MakeThumbnail(path)));
        const int image = m_nextImage++;
        if (m_pThumbnails && !thumbnail->isNull())
            m_pThumbnails->Set(image, *thumbnail);
        ShowItem(int(row), path, image);
    }
    if (!result.restored.isEmpty()) {
        StripChanged();
        m_list->SelectItems(Rows(result.restored));
        SetCurrentPicture(int(result.restored.first()));
    }
    if (!result.notRestored.isEmpty())
        ShowErrorBox(BoxList(kNotRestoredText, result.notRestored));
}

void CScannerDlg::OnMoveEarlier()
{
    StepSelection(-1);
}

void CScannerDlg::OnMoveLater()
{
    StepSelection(+1);
}

// Every selected picture takes one step, unless the strip's end or a selected picture that
// could not step blocks it: a selection at the start stays where it is.
void CScannerDlg::StepSelection(int step)
{
    QList<int> rows = m_list->SelectedItems();
    if (rows.isEmpty())
        return;
    if (step > 0)
        std::reverse(rows.begin(), rows.end());
    QSet<int> taken;
    QList<int> now;
    bool moved = false;
    for (const int row : rows) {
        const int to = row + step;
        if (to < 0 || to >= m_pictures.Count() || taken.contains(to)) {
            taken.insert(row);
            now << row;
            continue;
        }
        const int before = step < 0 ? to : to + 1;
        m_pictures.Move({row}, before);
        m_list->MoveItems({row}, before);
        taken.insert(to);
        now << to;
        moved = true;
    }
    std::sort(now.begin(), now.end());
    m_list->SelectItems(now);
    if (moved)
        StripChanged();
}

void CScannerDlg::OnItemsDropped(const QList<int>& rows, int before)
{
    MovePictures(rows, before);
}

void CScannerDlg::MovePictures(const QList<int>& rows, int before)
{
    QList<qsizetype> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.isEmpty() || sorted.first() < 0 || sorted.last() >= m_pictures.Count() || before < 0 ||
        before > m_pictures.Count())
        return;
    const bool together = sorted.last() - sorted.first() + 1 == sorted.size();
    if (together && MovedTo(sorted, before) == sorted.first())
        return;
    m_pictures.Move(sorted, before);
    m_list->MoveItems(Rows(sorted), before);
    StripChanged();
}

// The files stay where they are: only the strip is emptied. The old document is put
// aside with its own undo, so 撤销删除 brings it back whole while the new one is empty; an
// empty document with nothing to undo leaves whatever was put aside before.
void CScannerDlg::OnNewDocument()
{
    if (m_pictures.Count() == 0 && !m_trash.CanUndo())
        return;
    m_putAside = {m_pictures.Paths(), CurrentPictureForState()};
    m_putAsideTrash = std::exchange(m_trash, CPictureTrash());
    m_list->clear();
    m_pictures.Clear();
    m_pThumbnails = std::make_unique<platform::CImageList>(m_pThumbnails ? m_pThumbnails->ImageSize()
                                                                         : m_list->iconSize());
    m_list->SetImageList(m_pThumbnails.get());
    m_nextImage = 0;
    ClearPreview();
    StripChanged();
}

bool CScannerDlg::BringBackPutAsideDocument()
{
    if (m_pictures.Count() > 0 || (m_putAside.pictures.isEmpty() && !m_putAsideTrash.CanUndo()))
        return false;
    // Files removed meanwhile (by another program) are left out, as at a start.
    const SStripDocument document = WithoutGoneFiles(std::exchange(m_putAside, {}));
    m_trash = std::exchange(m_putAsideTrash, CPictureTrash());
    ShowDocument(document);
    StripChanged();
    return true;
}

bool CScannerDlg::OnStripKey(const QKeyEvent& key)
{
    // The window's focus widget is the one its keys go to, also before the window system
    // has made the window active.
    if (!m_list || (focusWidget() != m_list && focusWidget() != m_list->viewport()))
        return false;
    // The strip's keys are the ones the image menu shows beside its items.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const int command = res::LoadMenuCommandOfKey(
        res::IDR_IMAGE_MENU, QKeySequence(QKeyCombination(modifiers, Qt::Key(key.key()))));
    if (!command)
        return false;
    OnCommand(command);
    return true;
}

void CScannerDlg::MakeCurrentNear(int row)
{
    if (m_pictures.Count() == 0) {
        ClearPreview();
        return;
    }
    const int near = std::min(row, int(m_pictures.Count()) - 1);
    m_list->SelectItems({near});
    SetCurrentPicture(near);
}

void CScannerDlg::SetCurrentPicture(int row)
{
    m_strCurrentPicture = m_pictures.At(row);
    ShowPreview();
}

void CScannerDlg::ClearPreview()
{
    m_strCurrentPicture.clear();
    m_pPreviewImage.reset();
    m_previewCache.Drop();
    if (m_preview)
        m_preview->SetPicture(QImage());
}

void CScannerDlg::RestoreStrip()
{
    // A second copy only shows the first one's window and ends: the strip is the first's.
    if (g_bAnotherInstance)
        return;
    const SStripState kept = LoadStripState(StripStatePath());
    ShowDocument({kept.pictures, kept.current});
    // Kept only while the strip is empty, as it was written.
    if (kept.pictures.isEmpty())
        m_putAside = kept.putAside;
    // What is shown is what the file says: nothing to write yet.
    if (m_stripSave.isActive())
        m_stripSave.stop();
}

void CScannerDlg::ShowDocument(const SStripDocument& document)
{
    QHash<QString, size_t> pendingOf;
    for (const QString& path : document.pictures) {
        const int image = m_nextImage++;
        InsertItem(int(m_pictures.Count()), path, image);
        auto entry = pendingOf.constFind(path);
        if (entry == pendingOf.cend()) {
            entry = pendingOf.insert(path, m_pendingThumbnails.size());
            m_pendingThumbnails.push_back({path, {}});
        }
        m_pendingThumbnails[*entry].images << image;
    }
    if (document.current >= 0) {
        m_list->SelectItems({int(document.current)});
        m_strCurrentPicture = document.pictures.at(document.current);
    }
    ShowPreview();
    // Before the first paint they wait for it.
    if (m_bFirstPaintDone)
        MakeThumbnailsSoon();
}

void CScannerDlg::MakeThumbnailsSoon()
{
    if (m_pendingThumbnails.empty() || m_thumbnailMaker.isActive())
        return;
    connect(&m_thumbnailMaker, &QTimer::timeout, this, &CScannerDlg::MakePendingThumbnails,
            Qt::UniqueConnection);
    m_thumbnailMaker.start(0);
}

const QHash<int, int>& CScannerDlg::RowOfImage()
{
    if (m_rowOfImageAt != m_stripChanges || m_rowOfImage.isEmpty()) {
        m_rowOfImage.clear();
        for (int row = 0; row < int(m_pictures.Count()); ++row)
            m_rowOfImage.insert(m_list->ItemImage(row), row);
        m_rowOfImageAt = m_stripChanges;
    }
    return m_rowOfImage;
}

void CScannerDlg::MakePendingThumbnails()
{
    QElapsedTimer slice;
    slice.start();
    while (!m_pendingThumbnails.empty() && slice.elapsed() < kThumbnailSliceMs) {
        const SPendingThumbnail pending = m_pendingThumbnails.front();
        m_pendingThumbnails.pop_front();
        // Deleted or emptied away meanwhile: the file isn't read for nothing.
        QList<std::pair<int, int>> shown;  // row, image
        for (const int image : pending.images) {
            const auto row = RowOfImage().constFind(image);
            if (row != RowOfImage().cend() && m_pictures.At(*row) == pending.path)
                shown.append({*row, image});
        }
        if (shown.isEmpty())
            continue;
        const QImage thumbnail = MakeThumbnail(pending.path);
        if (thumbnail.isNull() || !m_pThumbnails)
            continue;
        const QPixmap picture = QPixmap::fromImage(thumbnail);
        for (const auto& [row, image] : shown) {
            m_pThumbnails->Set(image, picture);
            m_list->SetItemImage(row, image);
        }
    }
    if (m_pendingThumbnails.empty()) {
        m_thumbnailMaker.stop();
        m_rowOfImage.clear();
    }
}

void CScannerDlg::StripChanged()
{
    ++m_stripChanges;
    if (g_bAnotherInstance)
        return;
    // A picture joined the new document: the old one stays as its files are.
    if (m_pictures.Count() > 0 && (!m_putAside.pictures.isEmpty() || m_putAsideTrash.CanUndo())) {
        m_putAside = {};
        m_putAsideTrash = CPictureTrash();
    }
    if (!m_stripSave.isSingleShot()) {
        m_stripSave.setSingleShot(true);
        connect(&m_stripSave, &QTimer::timeout, this, &CScannerDlg::SaveStrip);
    }
    if (m_stripSave.isActive())
        return;
    const qint64 since = m_lastStripSave.isValid() ? m_lastStripSave.elapsed() : kStripSaveSpacingMs;
    m_stripSave.start(int(std::max<qint64>(0, kStripSaveSpacingMs - since)));
}

void CScannerDlg::SaveStrip()
{
    m_stripSave.stop();
    const SStripState state{m_pictures.Paths(), CurrentPictureForState(), m_putAside};
    // A state that can't be written (a full disk) leaves the last one; the next change
    // tries again.
    SaveStripState(StripStatePath(), state);
    m_lastStripSave.start();
}

qsizetype CScannerDlg::CurrentPictureForState() const
{
    if (m_strCurrentPicture.isEmpty())
        return -1;
    const QList<qsizetype> rows = m_pictures.IndexesOf(m_strCurrentPicture);
    if (rows.isEmpty())
        return -1;
    const int selected = SelectedPicture();
    return rows.contains(selected) ? selected : rows.first();
}

void CScannerDlg::SaveStripIfPending()
{
    if (m_stripSave.isActive())
        SaveStrip();
}

void CScannerDlg::dragEnterEvent(QDragEnterEvent* event)
{
    if (!platform::CarriesLocalFiles(event->mimeData())) {
        CDialog::dragEnterEvent(event);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CScannerDlg::dropEvent(QDropEvent* event)
{
    const platform::SDroppedFiles dropped = platform::DroppedFilesOf(event->mimeData());
    if (dropped.IsEmpty()) {
        CDialog::dropEvent(event);
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    ImportFiles(dropped.files, dropped.refused);
}
