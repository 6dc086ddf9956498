// The page of the current picture, straightened into a picture of its own.

#include "ScannerDlg.h"

#include "page/PageStraightener.h"
#include "platform/ModalBoxes.h"

namespace {

const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kNoPageText = QStringLiteral("没有找到页面。");
const QString kNotWrittenText = QStringLiteral("页面图片无法保存。");
const QString kCantStraightenSomeText = QStringLiteral("这些图片没有拉直裁切：");
const QString kNoPictureText = QStringLiteral("无法读取这张图片。");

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
            m_strCurrentPicture = outcome.path;
            ShowPreview();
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
            m_strCurrentPicture = outcome.path;
            ShowPreview();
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
