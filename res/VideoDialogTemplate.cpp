// The video window: the camera's live picture over three flat buttons and the check box
// that has it take a still by itself once a page lies still, and below them the choice of
// the camera and of its frame size.

#include "DialogTemplates.h"
#include "ResourceIds.h"

using namespace platform;

namespace res {
namespace {

constexpr unsigned kFlatButton = CS_VISIBLE | CS_TABSTOP | CS_FLAT;
constexpr unsigned kDropDownList = CS_VISIBLE | CS_TABSTOP | CS_VSCROLL;

platform::DialogTemplate MakeVideoDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_VIDEO_DIALOG;
    t.caption = QStringLiteral("视频拍照");
    t.font = System10();
    t.size = QSize(219, 206);
    t.styles = WS_CAPTION | WS_SYSMENU | WS_MODALFRAME;
    t.controls = {
        // A sunken black rectangle until the camera's picture covers it.
        {IDC_VIDEO_PREVIEW, ControlKind::Static, CS_VISIBLE | CS_BORDER, {}, QRect(2, 4, 215, 160)},
        {IDC_TAKE_PHOTO, ControlKind::PushButton, kFlatButton, QStringLiteral("拍照"),
         QRect(24, 172, 50, 14)},
        {IDC_BLACK_WHITE, ControlKind::PushButton, kFlatButton, QStringLiteral("黑白"),
         QRect(78, 172, 50, 14)},
        {IDC_NORMAL, ControlKind::PushButton, kFlatButton, QStringLiteral("正常"), QRect(131, 172, 50, 14)},
        {IDC_AUTO_CAPTURE, ControlKind::CheckBox, CS_VISIBLE | CS_TABSTOP, QStringLiteral("自动"),
         QRect(184, 172, 33, 14)},
        {IDC_CAMERA_LABEL, ControlKind::StaticText, CS_VISIBLE, QStringLiteral("摄像头"),
         QRect(2, 190, 24, 10)},
        {IDC_CAMERA, ControlKind::ComboBox, kDropDownList, {}, QRect(28, 188, 100, 80)},
        {IDC_FRAME_SIZE_LABEL, ControlKind::StaticText, CS_VISIBLE, QStringLiteral("分辨率"),
         QRect(132, 190, 24, 10)},
        {IDC_FRAME_SIZE, ControlKind::ComboBox, kDropDownList, {}, QRect(158, 188, 59, 80)},
    };
    return t;
}

}  // namespace

const platform::DialogTemplate& VideoDialogTemplate()
{
    static const platform::DialogTemplate videoDialog = MakeVideoDialogTemplate();
    return videoDialog;
}

}  // namespace res
