// The main window: a full-screen dialog with the thumbnail strip, the preview, the
// recognized text and the command buttons.

#include "DialogTemplates.h"
#include "ResourceIds.h"
#include "Resources.h"

using namespace platform;

namespace res {
namespace {

constexpr unsigned kButton = CS_VISIBLE | CS_TABSTOP;
// CS_OWNERDRAW leaves the painting to code outside the template, so a button with these flags
// needs a drawing routine for its number.
constexpr unsigned kIconButton = kButton | CS_OWNERDRAW;
constexpr unsigned kFlatButton = kButton | CS_FLAT;
constexpr unsigned kFlatIconButton = kFlatButton | CS_OWNERDRAW;

platform::DialogTemplate MakeScannerDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_SCANNER_DIALOG;
    // The same constant serves to find a running copy, so taking it from there keeps the window's
    // title and that search in step.
    t.caption = kScannerTitle;
    t.font = SongTi9();
    t.size = QSize(664, 317);
    // Unlike the language dialog, this window can be resized, minimized and maximized.
    t.styles = WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_APPWINDOW;
    // List order is not screen order: the edit menu button comes near the end, yet its x 57 to 83
    // fits between the image menu button, ending at 57, and the about button, starting at 83. The
    // progress bar lies at y 191 to 203, between the strip's bottom at 189 and the text's top at
    // 206, so making any of these taller means moving its neighbours. The rotate, clear and save
    // buttons have no caption here; their names and tooltips must be set elsewhere.
    t.controls = {
        {IDC_SCAN, ControlKind::PushButton, kIconButton, QStringLiteral("扫描"), QRect(4, 52, 63, 51)},
        {IDC_RECOGNIZE, ControlKind::PushButton, kIconButton, QStringLiteral("识别"), QRect(4, 115, 62, 50)},
        {IDC_IMPORT, ControlKind::PushButton, kFlatButton, QStringLiteral("导入图片"),
         QRect(164, 15, 45, 15)},
        {IDC_PICTURE_LIST,
         ControlKind::ListView,
         CS_VISIBLE | CS_BORDER | CS_TABSTOP | CS_ICONVIEW,
         {},
         QRect(71, 33, 196, 156)},
        {IDC_RECOGNIZED_TEXT,
         ControlKind::Edit,
         CS_VISIBLE | CS_MULTILINE | CS_READONLY | CS_BORDER | CS_VSCROLL | CS_TABSTOP | CS_AUTOHSCROLL |
             CS_AUTOVSCROLL | CS_WANTRETURN,
         {},
         QRect(3, 206, 463, 110)},
        {IDC_PREVIEW, ControlKind::Static, CS_VISIBLE | CS_ETCHEDFRAME, {}, QRect(272, 35, 225, 153)},
        {IDC_EXPORT, ControlKind::PushButton, kFlatButton, QStringLiteral("导出图片"),
         QRect(105, 15, 45, 15)},
        {IDC_ROTATE_LEFT, ControlKind::PushButton, kFlatIconButton, {}, QRect(501, 36, 21, 17)},
        {IDC_ROTATE_RIGHT, ControlKind::PushButton, kFlatIconButton, {}, QRect(522, 36, 21, 17)},
        {IDC_FILE_MENU, ControlKind::PushButton, kIconButton, QStringLiteral("文件"), QRect(3, 1, 28, 12)},
        {IDC_IMAGE_MENU, ControlKind::PushButton, kIconButton, QStringLiteral("图像"), QRect(31, 1, 26, 12)},
        {IDC_ABOUT, ControlKind::PushButton, kIconButton, QStringLiteral("说明"), QRect(83, 1, 27, 12)},
        {IDC_CLEAR_TEXT, ControlKind::PushButton, kFlatIconButton, {}, QRect(499, 172, 21, 16)},
        {IDC_SAVE_TEXT, ControlKind::PushButton, kFlatIconButton, {}, QRect(520, 172, 22, 16)},
        {IDC_EDIT_MENU, ControlKind::PushButton, kIconButton, QStringLiteral("编辑"), QRect(57, 1, 26, 12)},
        {IDC_PROGRESS,
         ControlKind::ProgressBar,
         CS_VISIBLE | CS_BORDER | CS_SMOOTH,
         {},
         QRect(70, 191, 197, 12)},
    };
    return t;
}

}  // namespace

const platform::DialogTemplate& ScannerDialogTemplate()
{
    // Every caller shares this one object, and it is const, so changes to a window's layout while
    // running belong in the window, not here.
    static const platform::DialogTemplate scannerDialog = MakeScannerDialogTemplate();
    return scannerDialog;
}

}  // namespace res
