// The main window's own commands: About, the window menu, keys, and the set-up of its
// command buttons.

#include "ScannerDlg.h"

void CScannerDlg::OnAbout() {}

void CScannerDlg::SetUpButtons() {}
