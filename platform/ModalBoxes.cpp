#include "ModalBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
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

int ShowMessageBox(const MessageBoxRequest& request)
{
    if (ModalSeam* seam = g_modalSeam.load())
        return seam->messageBox(request);
    QMessageBox box(request.icon == MessageBoxIcon::Stop ? QMessageBox::Critical : QMessageBox::NoIcon,
                    request.caption, request.text, StandardButtons(request.buttons), request.owner.data());
    return Answer(box.exec());
}

// Runs `show` on the GUI thread; a caller on another thread waits until it has returned.
template <typename Show>
int OnGuiThread(Show show)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return show();
    int answer = IDOK;
    QMetaObject::invokeMethod(app, [&] { answer = show(); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

int MessageBox(QWidget* owner, const QString& text, const QString& caption, MessageBoxButtons buttons,
               MessageBoxIcon icon)
{
    const MessageBoxRequest request{owner, text, caption, buttons, icon};
    return OnGuiThread([&] { return ShowMessageBox(request); });
}

int MessageBoxForActiveWindow(const QString& text, const QString& caption, MessageBoxButtons buttons,
                              MessageBoxIcon icon)
{
    return OnGuiThread([&] {
        const MessageBoxRequest request{QApplication::activeWindow(), text, caption, buttons, icon};
        return ShowMessageBox(request);
    });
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
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return filters;
}

QString FileDialog(const FileDialogRequest& request)
{
    if (ModalSeam* seam = g_modalSeam.load())
        return seam->fileDialog(request);

    QFileDialog dialog(request.owner.data());
    // Qt's own dialog matches patterns without regard to letter case, as users of the
    // original expect; the desktop's native dialogs would not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(request.mode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                              : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mode == FileDialogMode::Save ? QFileDialog::AnyFile
                                                            : QFileDialog::ExistingFile);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void SetModalSeam(ModalSeam* seam)
{
    g_modalSeam.store(seam);
}

}  // namespace platform
