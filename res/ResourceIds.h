#pragma once
// Resource and control numbers. Windows find their controls and resources by these.

namespace res {

// Dialog templates
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_SCANNER_DIALOG = 102;
constexpr int IDD_VIDEO_DIALOG = 129;
constexpr int IDD_LANGUAGE_DIALOG = 131;

// Menus
constexpr int IDR_FILE_MENU = 135;
constexpr int IDR_IMAGE_MENU = 136;
constexpr int IDR_EDIT_MENU = 137;

// Menu commands
constexpr int ID_FILE_IMPORT = 32771;
constexpr int ID_FILE_EXPORT = 32772;
constexpr int ID_FILE_EXPORT_PDF = 32773;
constexpr int ID_IMAGE_ROTATE_LEFT = 32775;
constexpr int ID_IMAGE_ROTATE_RIGHT = 32776;
constexpr int ID_IMAGE_STRAIGHTEN_PAGE = 32779;
constexpr int ID_IMAGE_ENHANCE_DOCUMENT = 32780;
// The strip as the document being made: delete with undo, moves, a new document.
constexpr int ID_IMAGE_DELETE = 32781;
constexpr int ID_IMAGE_UNDO_DELETE = 32782;
constexpr int ID_IMAGE_MOVE_EARLIER = 32783;
constexpr int ID_IMAGE_MOVE_LATER = 32784;
constexpr int ID_FILE_NEW_DOCUMENT = 32785;
// An open book's two pages into pictures of their own.
constexpr int ID_IMAGE_SPLIT_SPREAD = 32786;
constexpr int ID_EDIT_CLEAR = 32777;
constexpr int ID_EDIT_SAVE_AS = 32778;

// The window menu's own entry
constexpr int IDM_ABOUTBOX = 0x0010;

// Strings
constexpr int IDS_ABOUTBOX = 101;

// Bitmaps
constexpr int IDB_BACKGROUND = 132;

// Icons
constexpr int IDR_MAINFRAME = 128;
constexpr int IDI_SCAN = 133;
constexpr int IDI_RECOGNIZE = 134;
constexpr int IDI_ROTATE_LEFT = 137;
constexpr int IDI_ROTATE_RIGHT = 138;
constexpr int IDI_CLEAR_TEXT = 139;
constexpr int IDI_SAVE_TEXT = 140;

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

// Controls of the video window
constexpr int IDC_VIDEO_PREVIEW = 1009;
constexpr int IDC_TAKE_PHOTO = 3;
constexpr int IDC_BLACK_WHITE = 4;
constexpr int IDC_NORMAL = 5;
constexpr int IDC_AUTO_CAPTURE = 1030;
constexpr int IDC_CAMERA = 1031;
constexpr int IDC_FRAME_SIZE = 1032;
constexpr int IDC_CAMERA_LABEL = 1033;
constexpr int IDC_FRAME_SIZE_LABEL = 1034;

// Controls of the About box; the original's static texts had no numbers of their own
constexpr int IDC_ABOUT_ICON = 1101;
constexpr int IDC_ABOUT_PRODUCT = 1102;
constexpr int IDC_ABOUT_MAKER = 1103;

// Controls of the language dialog
constexpr int IDC_SIMPLIFIED_CHINESE = 1011;
constexpr int IDC_TRADITIONAL_CHINESE = 1012;
constexpr int IDC_ENGLISH = 1013;

}  // namespace res
