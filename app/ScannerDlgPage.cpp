// The page of the current picture, straightened into a picture of its own, and the current
// picture made to look scanned.

#include "ScannerDlg.h"

#include "page/PageEnhancer.h"
#include "page/PageStraightener.h"
#include "platform/ListView.h"
#include "platform/ModalBoxes.h"

namespace {

const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kNoPageText = QStringLiteral("没有找到页面。");
const QString kNotWrittenText = QStringLiteral("页面图片无法保存。");
const QString kCantStraightenSomeText = QStringLiteral("这些图片没有拉直裁切：");
const QString kNoPictureText = QStringLiteral("无法读取这张图片。");
const QString kEnhancedNotWrittenText = QStringLiteral("增强图片无法保存。");
const QString kCantEnhanceSomeText = QStringLiteral("这些图片没有文档增强：");

}  // namespace

// Acts on the current picture as the turns do: nothing before a picture was clicked, or
// when it can't be read. The new picture joins the strip and becomes the current one, so
// that a turn after it turns the page; the original's file is never written.
void CScannerDlg::OnStraightenPage()
{
    if (SelectionIsMany()) {
        RunOnSelection(kCantStraightenSomeText, [this](const QString& path) { return StraightenOne(path); });
        return;
    }
    if (!m_pPreviewImage || m_pPreviewImage->isNull())
        return;
    const page::StraightenOutcome outcome = page::StraightenPictureFile(m_strCurrentPicture);
    switch (outcome.result) {
        case page::EStraightenResult::Written:
            AddPicture(outcome.path);
            MakeCurrent(int(m_pictures.Count()) - 1);
            break;
        case page::EStraightenResult::NoPage:
            platform::MessageBox(this, kNoPageText, kNoticeCaption);
            break;
        case page::EStraightenResult::NotWritten:
            platform::MessageBox(this, kNotWrittenText, kNoticeCaption);
            break;
        case page::EStraightenResult::NoPicture:
            break;
    }
}

// One picture of a selection: its page joins the strip at the end and becomes the current
// picture, as for the current picture alone.
QString CScannerDlg::StraightenOne(const QString& path)
{
    const page::StraightenOutcome outcome = page::StraightenPictureFile(path);
    switch (outcome.result) {
        case page::EStraightenResult::Written:
            AddPicture(outcome.path);
            MakeCurrent(int(m_pictures.Count()) - 1);
            return {};
        case page::EStraightenResult::NoPage:
            return kNoPageText;
        case page::EStraightenResult::NotWritten:
            return kNotWrittenText;
        case page::EStraightenResult::NoPicture:
            break;
    }
    return kNoPictureText;
}

// As the straightening, but the new picture takes the place right after its original, so
// that the two are seen side by side.
void CScannerDlg::OnEnhanceDocument()
{
    if (SelectionIsMany()) {
        RunOnSelection(kCantEnhanceSomeText, [this](const QString& path) { return EnhanceOne(path); });
        return;
    }
    if (!m_pPreviewImage || m_pPreviewImage->isNull())
        return;
    const page::EnhanceOutcome outcome = page::EnhancePictureFile(m_strCurrentPicture);
    switch (outcome.result) {
        case page::EEnhanceResult::Written: {
            const int original = CurrentPictureIndex();
            const int index = original < 0 ? int(m_pictures.Count()) : original + 1;
            InsertPicture(index, outcome.path);
            MakeCurrent(index);
            break;
        }
        case page::EEnhanceResult::NotWritten:
            platform::MessageBox(this, kEnhancedNotWrittenText, kNoticeCaption);
            break;
        case page::EEnhanceResult::NoPicture:
            break;
    }
}

// One picture of a selection: its enhanced picture goes right after it and becomes the
// current picture, as for the current picture alone.
QString CScannerDlg::EnhanceOne(const QString& path)
{
    const page::EnhanceOutcome outcome = page::EnhancePictureFile(path);
    switch (outcome.result) {
        case page::EEnhanceResult::Written: {
            const int index = int(m_pictures.IndexesOf(path).constLast()) + 1;
            InsertPicture(index, outcome.path);
            MakeCurrent(index);
            return {};
        }
        case page::EEnhanceResult::NotWritten:
            return kEnhancedNotWrittenText;
        case page::EEnhanceResult::NoPicture:
            break;
    }
    return kNoPictureText;
}

int CScannerDlg::CurrentPictureIndex() const
{
    const int selected = SelectedPicture();
    if (selected >= 0 && m_pictures.At(selected) == m_strCurrentPicture)
        return selected;
    for (qsizetype i = m_pictures.Count() - 1; i >= 0; --i) {
        if (m_pictures.At(i) == m_strCurrentPicture)
            return int(i);
    }
    return -1;
}

void CScannerDlg::MakeCurrent(int index)
{
    m_strCurrentPicture = m_pictures.At(index);
    ShowPreview();
    QListWidgetItem* item = m_list->item(index);
    m_list->clearSelection();
    m_list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    m_list->scrollToItem(item);
}
