// The page of the current picture, straightened into a picture of its own.

#include "ScannerDlg.h"

#include "page/PageStraightener.h"
#include "platform/ModalBoxes.h"

namespace {

const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kNoPageText = QStringLiteral("没有找到页面。");
const QString kNotWrittenText = QStringLiteral("页面图片无法保存。");

}  // namespace

// Acts on the current picture as the turns do: nothing before a picture was clicked, or
// when it can't be read. The new picture joins the strip and becomes the current one, so
// that a turn after it turns the page; the original's file is never written.
void CScannerDlg::OnStraightenPage()
{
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
