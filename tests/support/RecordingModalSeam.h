#pragma once
// Stands in for the user at the platform layer's one seam for modal boxes: records every
// message box and file dialog that would have been shown and answers from a script.

#include "platform/ModalBoxes.h"

#include <QList>
#include <QMutex>
#include <QThread>

#include <functional>

class RecordingModalSeam : public platform::ModalSeam {
public:
    struct RecordedBox {
        platform::MessageBoxRequest request;
        QThread* thread = nullptr;  // the thread the box was shown on
    };

    RecordingModalSeam() { platform::SetModalSeam(this); }
    ~RecordingModalSeam() override { platform::SetModalSeam(nullptr); }

    int messageBox(const platform::MessageBoxRequest& request) override
    {
        QMutexLocker lock(&m_mutex);
        m_boxes.append({request, QThread::currentThread()});
        if (onMessageBox)
            return onMessageBox(request);
        return m_boxAnswers.isEmpty() ? platform::IDOK : m_boxAnswers.takeFirst();
    }

    QString fileDialog(const platform::FileDialogRequest& request) override
    {
        QMutexLocker lock(&m_mutex);
        m_dialogs.append(request);
        return m_fileAnswers.isEmpty() ? QString() : m_fileAnswers.takeFirst();
    }

    // A dialog of several files takes its answer from the lists given here while there
    // are some, else one file as a dialog of one would.
    QStringList fileDialogFiles(const platform::FileDialogRequest& request) override
    {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_filesAnswers.isEmpty()) {
                m_dialogs.append(request);
                return m_filesAnswers.takeFirst();
            }
        }
        return ModalSeam::fileDialogFiles(request);
    }
    void answerFileDialogsWithFiles(QList<QStringList> answers) { m_filesAnswers = std::move(answers); }

    // Scripted answers, used in order; when they run out a box answers OK and a file
    // dialog is cancelled.
    void answerBoxes(QList<int> answers) { m_boxAnswers = std::move(answers); }
    void answerFileDialogs(QStringList paths) { m_fileAnswers = std::move(paths); }

    QList<RecordedBox> boxes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_boxes;
    }
    QList<platform::FileDialogRequest> fileDialogs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_dialogs;
    }

    // Runs while a box is "open", on the GUI thread, to check what the user would see.
    std::function<int(const platform::MessageBoxRequest&)> onMessageBox;

private:
    mutable QMutex m_mutex;
    QList<RecordedBox> m_boxes;
    QList<platform::FileDialogRequest> m_dialogs;
    QList<int> m_boxAnswers;
    QStringList m_fileAnswers;
    QList<QStringList> m_filesAnswers;
};
