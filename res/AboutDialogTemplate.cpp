// The About box: the program's icon, its name and its maker's address; the line naming
// the maker and the OK button are hidden, so Enter, Esc or the close box end it.

#include "DialogTemplates.h"
#include "ResourceIds.h"
#include "Resources.h"
#include "platform/Commands.h"

using namespace platform;

namespace res {
namespace {

platform::DialogTemplate MakeAboutDialogTemplate()
{
    platform::DialogTemplate t;
    t.id = IDD_ABOUTBOX;
    t.caption = QStringLiteral("关于数码扫描仪");
    t.font = SongTi9();
    t.size = QSize(235, 55);
    t.styles = WS_CAPTION | WS_SYSMENU | WS_MODALFRAME;
    ControlTemplate icon{IDC_ABOUT_ICON, ControlKind::StaticIcon, CS_VISIBLE, {}, QRect(11, 17, 20, 20)};
    icon.resource = IDR_MAINFRAME;
    t.controls = {
        icon,
        {IDC_ABOUT_PRODUCT, ControlKind::StaticText, CS_VISIBLE | CS_NOPREFIX,
         QStringLiteral("数码扫描仪 " SCANNER_VERSION " 版\n青岚市云杉路 17 号 凯沃拉影像科技有限公司"),
         QRect(46, 24, 174, 24)},
        {IDC_ABOUT_MAKER, ControlKind::StaticText, 0, QStringLiteral("凯沃拉影像科技有限公司 版权所有"),
         QRect(109, 40, 119, 8)},
        {IDC_OK, ControlKind::PushButton, CS_TABSTOP | CS_DEFPUSHBUTTON, QStringLiteral("确定"),
         QRect(178, 7, 50, 14)},
    };
    return t;
}

}  // namespace

const platform::DialogTemplate& AboutDialogTemplate()
{
    static const platform::DialogTemplate aboutDialog = MakeAboutDialogTemplate();
    return aboutDialog;
}

}  // namespace res
