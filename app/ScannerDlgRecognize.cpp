// Text recognition of the selected picture, and the recognized text's clear and save.

#include "ScannerDlg.h"

void CScannerDlg::OnRecognize() {}

void CScannerDlg::OnClearText() {}

void CScannerDlg::OnSaveText() {}
