#pragma once
// A dialog bound to a template: its controls are built from the template when it is run,
// found by ID, and its commands (button clicks at once, posted menu commands later) reach
// one handler table of the window's own.

#include "Commands.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"

#include <QDialog>

#include <optional>

class QPushButton;

namespace platform {

class CDialog : public QDialog {
    Q_OBJECT
public:
    // `dialogTemplate` may be null (a missing resource): then DoModal fails. Without a
    // parent the dialog is owned by the application's main window, when one is recorded.
    explicit CDialog(const DialogTemplate* dialogTemplate, QWidget* parent = nullptr);

    // Builds the window, runs OnInitDialog and then the window modally. Returns the
    // command the window ended with (IDC_OK, IDC_CANCEL, ...), or -1 without a template.
    int DoModal();

    QWidget* control(int id) const { return m_builder.control(id); }
    template <class Control>
    Control* control(int id) const
    {
        return qobject_cast<Control*>(control(id));
    }

    const DialogTemplate* Template() const { return m_template; }

    void accept() override { done(IDC_OK); }
    void reject() override { done(IDC_CANCEL); }
    void setVisible(bool visible) override;

protected:
    // Runs once the controls exist, before the window is first shown.
    virtual bool OnInitDialog() { return true; }
    // A command for this window: its table's handler, or the standard OK and Cancel.
    // Returns whether it was handled.
    virtual bool OnCommand(int id);

    CDialogBuilder& Builder() { return m_builder; }

    bool event(QEvent* event) override;
    // A held Enter is one press: the keyboard's repeats of it press no button of the
    // window (nor end it), so a key held to answer a box does not go on to press the
    // button under it once the box is gone.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateWindowFromTemplate();
    void ConnectButtons();
    // The template's default push button, or null when it has none.
    QPushButton* TemplateDefaultButton() const;
    void KeepOnlyTemplateDefaults();
    // Whether a key event is a repeat of a held Enter; notes each release of Enter.
    bool IsHeldEnter(const QEvent& event);

    const DialogTemplate* m_template;
    CDialogBuilder m_builder;
    std::optional<quint64> m_enterReleasedAt;  // the instant Enter was last let go
};

}  // namespace platform
