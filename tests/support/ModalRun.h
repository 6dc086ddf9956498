#pragma once
// Runs a dialog modally as the program does and drives it from inside its modal run, the
// way a user reaches it; the dialog is ended however the checks end.

#include "platform/Dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

// What DoModal returns when the dialog was still open after `whileOpen`.
inline constexpr int kEndedByTheTest = -2;

// Calls `whileOpen` once the dialog is open, then ends the dialog unless `whileOpen`
// ended it itself. Returns what DoModal returned.
inline int RunModal(platform::CDialog& dialog, const std::function<void()>& whileOpen)
{
    QTimer::singleShot(0, &dialog, [&] {
        const auto endAfterwards = qScopeGuard([&] {
            if (dialog.isVisible())
                dialog.done(kEndedByTheTest);
        });
        whileOpen();
    });
    return dialog.DoModal();
}

// Calls `answer` with the modal window of type Window once one is open, as a user who
// waits for it would; for the real boxes and dialogs that the platform layer opens. A
// window that may never open is waited for only as long as `watcher` lives.
template <typename Window, typename Answer>
void WhenModalOpens(Answer answer, QObject* watcher = nullptr)
{
    auto* timer = new QTimer(watcher);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* window = qobject_cast<Window*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(window);
        }
    });
    timer->start();
}

// Types `path` as the file name of an open file dialog, as a user does once the dialog
// shows its folder: the dialog fills its folder view on a thread of its own and selects
// its initial file when that file turns up, which would replace a name given earlier.
inline void ChooseFileName(QFileDialog* dialog, const QString& path)
{
    const auto* model = dialog->findChild<QFileSystemModel*>();
    const auto shown = [&] {
        return !model || model->rowCount(model->index(dialog->directory().absolutePath())) > 0;
    };
    const QDeadlineTimer deadline(2000);  // an empty folder never shows a file
    while (!shown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
}
