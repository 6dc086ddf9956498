#pragma once
// The multi-line edit box of the templates. A read-only one still keeps the Enter key when
// its template says so, so Enter in it never ends the dialog.

#include <QPlainTextEdit>

namespace platform {

class CEditBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CEditBox(bool keepsEnter, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_keepsEnter;
};

}  // namespace platform
