#pragma once
// Runs a dialog modally as the program does and drives it from inside its modal run, the
// way a user reaches it; the dialog is ended however the checks end.

#include "Deadline.h"

#include "platform/Dialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTimer>

#include <functional>

// What DoModal returns when the dialog was still open after `whileOpen`.
inline constexpr int kEndedByTheTest = -2;

// A whole run of a window, recognitions by the real program in three languages included,
// on a slow, loaded machine; with twice as much for a blocked thread, still below CTest's
// limit.
inline constexpr std::chrono::milliseconds kModalRunLimit{120000};

// Closes whatever popup menu or modal window is open above `dialog`, then `dialog` itself:
// what the test waited on never came, so its nested event loops are let go.
inline void CloseEverythingAbove(platform::CDialog& dialog)
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* above = qobject_cast<QDialog*>(modal); above && above != &dialog)
        above->reject();
    else if (modal && modal != &dialog)
        modal->close();
    else if (dialog.isVisible())
        dialog.done(kEndedByTheTest);
}

// Calls `whileOpen` once the dialog is open, then ends the dialog unless `whileOpen`
// ended it itself. Returns what DoModal returned. A run still open after `limit` (a modal
// window nobody answers, a wait that never ends) fails, naming the dialog, and everything
// open is closed; a run that blocks the thread past twice `limit` ends the program.
inline int RunModal(platform::CDialog& dialog, const std::function<void()>& whileOpen,
                    std::chrono::milliseconds limit = kModalRunLimit)
{
    const QString what = QStringLiteral("the modal run of a %1 to end")
                             .arg(QString::fromLatin1(dialog.metaObject()->className()));
    const CWatchdog blocked(what, 2 * limit);
    QTimer overdue;
    overdue.setInterval(50);
    QObject::connect(&overdue, &QTimer::timeout, &dialog, [&] { CloseEverythingAbove(dialog); });
    QTimer::singleShot(limit, &overdue, [&] {
        QTest::qFail(qPrintable(QStringLiteral("waited %1 ms for %2 in vain").arg(limit.count()).arg(what)),
                     __FILE__, __LINE__);
        overdue.start();
    });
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
// window that may never open is waited for only as long as `watcher` lives; one that must
// open (no watcher) and hasn't within kWaitLimit is a test failure that names it.
template <typename Window, typename Answer>
void WhenModalOpens(Answer answer, QObject* watcher = nullptr)
{
    auto* timer = new QTimer(watcher);
    timer->setInterval(10);
    const QDeadlineTimer deadline(kWaitLimit);
    const bool mustOpen = watcher == nullptr;
    // A test that has ended since is not the one to blame.
    const QByteArray test = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
    QObject::connect(timer, &QTimer::timeout, [timer, answer, deadline, mustOpen, test] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (!window && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        if (window) {
            answer(window);
            return;
        }
        if (!mustOpen)
            return;
        const QString message = QStringLiteral("waited %1 ms for a %2 to open in vain")
                                    .arg(kWaitLimit.count())
                                    .arg(QString::fromLatin1(Window::staticMetaObject.className()));
        const QByteArray now = QByteArray(QTest::currentTestFunction()) + '/' + QTest::currentDataTag();
        if (now == test)
            QTest::qFail(qPrintable(message), __FILE__, __LINE__);
        else
            qWarning("%s (in %s)", qPrintable(message), test.constData());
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
    const QDeadlineTimer deadline(2000);  // an empty folder never shows a file: no failure
    while (!shown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setText(path);
    else
        dialog->selectFile(path);
}
