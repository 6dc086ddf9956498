#pragma once
// Resource and control numbers. Windows find their controls and resources by these.

namespace res {

// Dialog templates
constexpr int IDD_SCANNER_DIALOG = 102;

// Strings
constexpr int IDS_ABOUTBOX = 101;

// Bitmaps
constexpr int IDB_BACKGROUND = 132;

// Icons
constexpr int IDR_MAINFRAME = 128;

// Controls of the main window, in template order
constexpr int IDC_SCAN = 1000;
constexpr int IDC_RECOGNIZE = 1003;
constexpr int IDC_IMPORT = 1004;
constexpr int IDC_PICTURE_LIST = 1007;
constexpr int IDC_RECOGNIZED_TEXT = 1008;
constexpr int IDC_PREVIEW = 1015;
constexpr int IDC_EXPORT = 1005;
constexpr int IDC_ROTATE_LEFT = 1016;
constexpr int IDC_ROTATE_RIGHT = 1017;
constexpr int IDC_FILE_MENU = 1018;
constexpr int IDC_IMAGE_MENU = 1019;
constexpr int IDC_ABOUT = 1020;
constexpr int IDC_CLEAR_TEXT = 1021;
constexpr int IDC_SAVE_TEXT = 1022;
constexpr int IDC_EDIT_MENU = 1023;
constexpr int IDC_PROGRESS = 1024;

}  // namespace res
