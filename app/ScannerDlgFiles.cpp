// Pictures from elsewhere into the strip, and copies of the current picture out of it.

#include "ScannerDlg.h"

void CScannerDlg::OnImport() {}

void CScannerDlg::OnExport() {}
