// The main window's own commands: Scan, About, and the set-up of its command buttons.

#include "ScannerDlg.h"

void CScannerDlg::OnScan() {}

void CScannerDlg::OnAbout() {}

void CScannerDlg::SetUpButtons() {}
