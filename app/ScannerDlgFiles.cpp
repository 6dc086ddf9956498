// Pictures from elsewhere into the strip, and copies of the current picture out of it.

#include "ScannerDlg.h"

#include "library/CapturePaths.h"
#include "library/PictureFile.h"
#include "platform/ModalBoxes.h"

#include <QDir>

namespace {

const QString kPictureFilter = QStringLiteral("图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||");
const QString kExportExtension = QStringLiteral("jpg");
const QString kNotAPictureText = QStringLiteral("请选择图片文件");
const QString kNoticeCaption = QStringLiteral("温馨提示");
const QString kErrorCaption = QStringLiteral("错误");
const QString kCantSaveText = QStringLiteral("无法保存文件：");

// The endings an imported file may have, compared exactly: ".jpeg" or ".Jpg" are refused.
bool HasPictureEnding(const QString& path)
{
    static const QStringList kEndings{QStringLiteral(".jpg"), QStringLiteral(".bmp"), QStringLiteral(".JPG"),
                                      QStringLiteral(".BMP")};
    return kEndings.contains(path.right(4));
}

platform::FileDialogRequest PictureDialog(QWidget* owner, platform::FileDialogMode mode)
{
    platform::FileDialogRequest request;
    request.owner = owner;
    request.mode = mode;
    request.filter = kPictureFilter;
    request.overwritePrompt = true;
    return request;
}

}  // namespace

// The chosen files are listed where they lie, in the dialog's order; nothing is copied
// into the capture folder.
void CScannerDlg::OnImport()
{
    QDir::setCurrent(CaptureFolderWithoutSlash());
    platform::FileDialogRequest request = PictureDialog(this, platform::FileDialogMode::OpenMany);
    request.initialFolder = CaptureFolderWithoutSlash();
    ImportFiles(platform::FileDialogFiles(request));
}

// Files dropped from a file manager come here too. A file with another ending is never
// dropped without a word, yet one box tells them all.
void CScannerDlg::ImportFiles(const QStringList& paths, int refused)
{
    for (const QString& path : paths) {
        if (HasPictureEnding(path))
            AddPicture(path);
        else
            ++refused;
    }
    if (refused > 0)
        platform::MessageBox(this, kNotAPictureText, kNoticeCaption);
}

// The selection only decides whether the export runs; the copy is of the current picture,
// the one clicked last. A copy that was made is not confirmed; one that failed is told, or
// the user would take a copy that does not exist for one that does.
void CScannerDlg::OnExport()
{
    if (SelectedPicture() < 0)
        return;
    platform::FileDialogRequest request = PictureDialog(this, platform::FileDialogMode::Save);
    request.defaultExtension = kExportExtension;
    request.initialFile = m_strCurrentPicture;
    const QString target = platform::FileDialog(request);
    if (target.isEmpty())
        return;
    if (!CopyPictureFile(m_strCurrentPicture, target))
        ShowSaveFailed(target);
}

void CScannerDlg::ShowErrorBox(const QString& text)
{
    platform::MessageBox(this, text, kErrorCaption, platform::MessageBoxButtons::Ok,
                         platform::MessageBoxIcon::Stop);
}

void CScannerDlg::ShowSaveFailed(const QString& target)
{
    ShowErrorBox(kCantSaveText + target);
}
