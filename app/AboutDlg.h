#pragma once
// The About box: the program's icon, name and maker. Its OK button is hidden, so Enter,
// Esc or the close box end it.

#include "platform/Dialog.h"

class CAboutDlg : public platform::CDialog {
    Q_OBJECT
public:
    CAboutDlg();
};
