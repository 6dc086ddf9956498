// The Scan command: the live camera view, whose stills reach the main window's strip.

#include "ScannerDlg.h"

void CScannerDlg::OnScan() {}
