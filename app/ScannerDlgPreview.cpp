// The preview of the current picture and its quarter turns.

#include "ScannerDlg.h"

void CScannerDlg::OnClickPictureList() {}

void CScannerDlg::ShowPreview() {}

void CScannerDlg::OnRotateLeft() {}

void CScannerDlg::OnRotateRight() {}
