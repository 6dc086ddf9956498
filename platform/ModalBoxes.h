#pragma once
// Message boxes and file dialogs: the only modal windows the program opens that are not
// its own dialogs. Every caller goes through these functions, so a test can stand in for
// the user at exactly this one place (SetModalSeam) while everything above runs as usual.

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo };
enum class MessageBoxIcon { None, Stop };

// Answers as the original dialog manager numbered them.
enum MessageBoxAnswer { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
// What a caller on another thread gets when the box's owner closed before it was answered.
constexpr int kNoAnswer = 0;

struct MessageBoxRequest {
    QPointer<QWidget> owner;  // null: no owner
    QString text;
    QString caption;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    MessageBoxIcon icon = MessageBoxIcon::None;
};

// OpenMany: an open dialog in which several files can be chosen at once.
enum class FileDialogMode { Open, OpenMany, Save };

struct FileDialogRequest {
    QPointer<QWidget> owner;
    FileDialogMode mode = FileDialogMode::Open;
    // The original filter text, e.g. "图像文件(*.JPG)|*.JPG|所有文件(*.*)|*.*||".
    QString filter;
    QString defaultExtension;  // without the dot; empty: none
    QString initialFile;       // a file name or a full path
    QString initialFolder;     // used when initialFile names no folder
    bool overwritePrompt = false;
};

// Shows a message box owned by `owner` and returns the button chosen. Callable from any
// thread: off the GUI thread the box is shown on the GUI thread and the caller waits, until
// the box is answered or the owner's window channel closes (then kNoAnswer).
int MessageBox(QWidget* owner, const QString& text, const QString& caption,
               MessageBoxButtons buttons = MessageBoxButtons::Ok, MessageBoxIcon icon = MessageBoxIcon::None);

// The same, owned by the application's active window at the moment it is shown (or by no
// window when there is none): for callers, such as a streaming thread, that have no window.
int MessageBoxForActiveWindow(const QString& text, const QString& caption,
                              MessageBoxButtons buttons = MessageBoxButtons::Ok,
                              MessageBoxIcon icon = MessageBoxIcon::None);

// Shows an open or save dialog; returns the chosen full path, or an empty text when the
// user cancelled. GUI thread only.
QString FileDialog(const FileDialogRequest& request);

// An open dialog of several files (the request's mode is taken as OpenMany); returns the
// chosen full paths in the dialog's order, or none when the user cancelled.
QStringList FileDialogFiles(FileDialogRequest request);

// Qt's name filter for an original filter text: "A(*.JPG)|*.JPG|B|*.*||" gives "A(*.JPG)"
// (the description shows its patterns already) and "B (*.*)".
QStringList QtNameFilters(const QString& originalFilter);

// A stand-in for the user. While one is installed, message boxes and file dialogs are not
// shown: the seam is asked instead, always on the GUI thread.
class ModalSeam {
public:
    virtual ~ModalSeam() = default;
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    virtual QString fileDialog(const FileDialogRequest& request) = 0;
    // A dialog of several files; a seam that answers one file at a time answers that one.
    virtual QStringList fileDialogFiles(const FileDialogRequest& request)
    {
        const QString path = fileDialog(request);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
};

// Installs `seam` (null restores the real boxes). The caller keeps ownership.
void SetModalSeam(ModalSeam* seam);

}  // namespace platform
