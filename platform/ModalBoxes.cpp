#include "ModalBoxes.h"

#include "WindowChannel.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QThread>

#include <atomic>

namespace platform {
namespace {

std::atomic<ModalSeam*> g_modalSeam{nullptr};

QMessageBox::StandardButtons StandardButtons(MessageBoxButtons buttons)
{
    switch (buttons) {
        case MessageBoxButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case MessageBoxButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case MessageBoxButtons::Ok:
            break;
    }
    return QMessageBox::Ok;
}

int Answer(int standardButton)
{
    switch (standardButton) {
        case QMessageBox::Cancel:
            return IDCANCEL;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDOK;
    }
}

// Room the window manager's frame takes beside a caption: its close, minimise and maximise
// buttons and the frame's edges.
constexpr int kTitleBarButtonsWidth = 160;

// A box as wide as a short text needs would leave no room for its caption ("温馨提示" on
// the narrow "请选择图片文件" box shows as "…"): the box is kept at least as wide as its
// caption in the title bar's font and the frame's buttons beside it.
void KeepCaptionWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int width = title.horizontalAdvance(box.windowTitle()) + kTitleBarButtonsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int ShowMessageBox(const MessageBoxRequest& request)
{
    if (ModalSeam* seam = g_modalSeam.load())
        return seam->messageBox(request);
    QMessageBox box(request.icon == MessageBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    request.caption, request.text, StandardButtons(request.buttons), request.owner.data());
    KeepCaptionWhole(box);
    return Answer(box.exec());
}

// Whether an original filter's description already shows its patterns at its end, as
// "图像文件(*.JPG)" does for "*.JPG".
bool ShowsItsPatterns(const QString& description, const QString& patterns)
{
    const QString shown = QStringLiteral("(%1)").arg(patterns);
    return description.trimmed().endsWith(shown, Qt::CaseInsensitive);
}

// Shows a box on the GUI thread for `request` and answers its button. A caller on another
// thread waits, but no longer than the box's owner lives: when the owner's window closes
// (its channel), the caller goes on with kNoAnswer, so a window that waits for that thread
// while it closes can't deadlock with it.
int ShowOnGuiThread(std::function<QWidget*()> pickOwner, const MessageBoxRequest& request)
{
    auto answer = std::make_shared<std::atomic<int>>(kNoAnswer);
    const WindowCall call = SendToWindowOf(std::move(pickOwner), [answer, request](QWidget* owner) {
        MessageBoxRequest shown = request;
        shown.owner = owner;
        answer->store(ShowMessageBox(shown));
    });
    return call == WindowCall::Delivered ? answer->load() : kNoAnswer;
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageBoxButtons buttons,
               MessageBoxIcon icon)
{
    const MessageBoxRequest request{owner, text, caption, buttons, icon};
    return ShowOnGuiThread([owner = QPointer<QWidget>(owner)] { return owner.data(); }, request);
}

int MessageBoxForActiveWindow(const QString& text, const QString& caption, MessageBoxButtons buttons,
                              MessageBoxIcon icon)
{
    const MessageBoxRequest request{nullptr, text, caption, buttons, icon};
    return ShowOnGuiThread([] { return QApplication::activeWindow(); }, request);
}

QStringList QtNameFilters(const QString& originalFilter)
{
    // Pairs of "description|patterns", ended by an empty entry.
    const QStringList parts = originalFilter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the parenthesis at the end; each entry shows them once.
        if (ShowsItsPatterns(parts[i], patterns))
            filters << parts[i];
        else
            filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

namespace {

QStringList RunFileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(request.owner.data());
    // Qt's own dialog matches patterns without regard to letter case, as users of the
    // original expect; the desktop's native dialogs would not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    switch (request.mode) {
        case FileDialogMode::Save:
            dialog.setFileMode(QFileDialog::AnyFile);
            break;
        case FileDialogMode::OpenMany:
            dialog.setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileDialogMode::Open:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
    }
    dialog.setNameFilters(QtNameFilters(request.filter));
    dialog.setDefaultSuffix(request.defaultExtension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    const QFileInfo initial(request.initialFile);
    if (!request.initialFile.isEmpty() && initial.isAbsolute()) {
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    } else {
        dialog.setDirectory(request.initialFolder);
        if (!request.initialFile.isEmpty())
            dialog.selectFile(request.initialFile);
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

}  // namespace

QString FileDialog(const FileDialogRequest& request)
{
    if (ModalSeam* seam = g_modalSeam.load())
        return seam->fileDialog(request);
    const QStringList chosen = RunFileDialog(request);
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

QStringList FileDialogFiles(FileDialogRequest request)
{
    request.mode = FileDialogMode::OpenMany;
    if (ModalSeam* seam = g_modalSeam.load())
        return seam->fileDialogFiles(request);
    return RunFileDialog(request);
}

void SetModalSeam(ModalSeam* seam)
{
    g_modalSeam.store(seam);
}

}  // namespace platform
