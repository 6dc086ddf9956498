// The recognition language dialog: three choices over the background picture, OK and
// Cancel.

#include "DialogTemplates.h"
#include "ResourceIds.h"
#include "platform/Commands.h"

using namespace platform;

namespace res {
namespace {

// OK adds CS_DEFPUSHBUTTON to these flags; Cancel uses them as they are.
constexpr unsigned kFlatButton = CS_VISIBLE | CS_TABSTOP | CS_FLAT;

platform::DialogTemplate MakeLanguageDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_LANGUAGE_DIALOG;
    t.caption = QStringLiteral("请选择语言");
    t.font = System10();
    t.size = QSize(128, 120);
    t.styles = WS_CAPTION | WS_SYSMENU | WS_MODALFRAME;
    // Rectangles are x, y, width and height within the 128 by 120 size: OK covers x 13 to 63 and
    // Cancel 65 to 115, leaving a gap of 2. CS_GROUP stands on the first radio button alone; by
    // the Win32 convention the two after it belong to its group, so keep the three together and in
    // this order.
    t.controls = {
        {IDC_OK, ControlKind::PushButton, kFlatButton | CS_DEFPUSHBUTTON, QStringLiteral("确定"),
         QRect(13, 99, 50, 14)},
        {IDC_CANCEL, ControlKind::PushButton, kFlatButton, QStringLiteral("取消"), QRect(65, 99, 50, 14)},
        {IDC_SIMPLIFIED_CHINESE, ControlKind::RadioButton, CS_VISIBLE | CS_GROUP | CS_TABSTOP,
         QStringLiteral("简体中文"), QRect(34, 26, 50, 19)},
        {IDC_TRADITIONAL_CHINESE, ControlKind::RadioButton, CS_VISIBLE, QStringLiteral("繁体中文"),
         QRect(34, 48, 48, 10)},
        {IDC_ENGLISH, ControlKind::RadioButton, CS_VISIBLE, QStringLiteral("英文"), QRect(34, 68, 39, 14)},
    };
    return t;
}

}  // namespace

const platform::DialogTemplate& LanguageDialogTemplate()
{
    // Built at the first call and kept until the program ends, so LoadDialogTemplate can return
    // its address.
    static const platform::DialogTemplate languageDialog = MakeLanguageDialogTemplate();
    return languageDialog;
}

}  // namespace res
