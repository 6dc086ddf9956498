// An open book's two pages, split from the current picture into pictures of their own.

#include "ScannerDlg.h"

#include "page/BookPages.h"
#include "platform/ModalBoxes.h"

namespace {

const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kNoSpreadText = QStringLiteral("没有找到书页。");
const QString kPagesNotWrittenText = QStringLiteral("书页图片无法保存。");
const QString kCantSplitSomeText = QStringLiteral("这些图片没有书页拆分：");
const QString kNoPictureText = QStringLiteral("无法读取这张图片。");

}  // namespace

// Acts on the current picture as 文档增强 does: the two pages take the places right after
// the original, left page first, so the book reads on in the strip's order; the left page
// becomes the current picture. The original's file is never written.
void CScannerDlg::OnSplitSpread()
{
    if (SelectionIsMany()) {
        RunOnSelection(kCantSplitSomeText, [this](const QString& path) { return SplitOne(path); });
        return;
    }
    if (!m_pPreviewImage || m_pPreviewImage->isNull())
        return;
    const page::SplitOutcome outcome = page::SplitSpreadFile(m_strCurrentPicture);
    switch (outcome.result) {
        case page::ESplitResult::Written: {
            const int original = CurrentPictureIndex();
            const int index = original < 0 ? int(m_pictures.Count()) : original + 1;
            InsertPicture(index, outcome.left);
            InsertPicture(index + 1, outcome.right);
            MakeCurrent(index);
            break;
        }
        case page::ESplitResult::NoSpread:
            platform::MessageBox(this, kNoSpreadText, kNoticeCaption);
            break;
        case page::ESplitResult::NotWritten:
            platform::MessageBox(this, kPagesNotWrittenText, kNoticeCaption);
            break;
        case page::ESplitResult::NoPicture:
            break;
    }
}

QString CScannerDlg::SplitOne(const QString& path)
{
    const page::SplitOutcome outcome = page::SplitSpreadFile(path);
    switch (outcome.result) {
        case page::ESplitResult::Written: {
            const int index = int(m_pictures.IndexesOf(path).constLast()) + 1;
            InsertPicture(index, outcome.left);
            InsertPicture(index + 1, outcome.right);
            MakeCurrent(index);
            return {};
        }
        case page::ESplitResult::NoSpread:
            return kNoSpreadText;
        case page::ESplitResult::NotWritten:
            return kPagesNotWrittenText;
        case page::ESplitResult::NoPicture:
            break;
    }
    return kNoPictureText;
}
