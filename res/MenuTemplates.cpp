// The popup menus of the main window's menu buttons. Each holds one top-level popup whose
// items the button shows; the popup's own caption is never shown.

#include "DialogTemplates.h"
#include "ResourceIds.h"

namespace res {
namespace {

// `items` stays empty, so IsSubmenu() is false and the lookups by command or key can match the
// entry.
MenuItemTemplate Command(int id, const char* text, QKeySequence key = {})
{
    return MenuItemTemplate{id, QString::fromUtf8(text), {}, key};
}

// Id 0, no text and no items: IsSubmenu() is false here too, so code that walks a menu tells a
// separator by its id of 0.
MenuItemTemplate Separator()
{
    return MenuItemTemplate{};
}

// `items` must not be empty, or the popup would no longer count as a submenu.
MenuTemplate OnePopup(int id, const char* caption, QList<MenuItemTemplate> items)
{
    return MenuTemplate{id, {MenuItemTemplate{0, QString::fromUtf8(caption), std::move(items), {}}}};
}

}  // namespace

const MenuTemplate& FileMenuTemplate()
{
    // Built once, at the first call, and kept until the program ends, as LoadMenu hands out its
    // address.
    static const MenuTemplate menu =
        OnePopup(IDR_FILE_MENU, "文件",
                 {Command(ID_FILE_IMPORT, "导入文件"), Command(ID_FILE_EXPORT, "导出文件"),
                  Command(ID_FILE_EXPORT_PDF, "导出PDF文件"), Command(ID_FILE_NEW_DOCUMENT, "新建文档")});
    return menu;
}

const MenuTemplate& ImageMenuTemplate()
{
    // A key may stand only once in this menu: LoadMenuCommandOfKey returns the first match, so
    // Alt+Left gives 32783.
    static const MenuTemplate menu =
        OnePopup(IDR_IMAGE_MENU, "图像",
                 {Command(ID_IMAGE_ROTATE_LEFT, "左转90度"), Command(ID_IMAGE_ROTATE_RIGHT, "右转90度"),
                  Command(ID_IMAGE_STRAIGHTEN_PAGE, "拉直裁切"),
                  Command(ID_IMAGE_ENHANCE_DOCUMENT, "文档增强"), Command(ID_IMAGE_SPLIT_SPREAD, "书页拆分"),
                  Separator(), Command(ID_IMAGE_DELETE, "删除图片", QKeySequence(Qt::Key_Delete)),
                  Command(ID_IMAGE_UNDO_DELETE, "撤销删除", QKeySequence(Qt::CTRL | Qt::Key_Z)),
                  Command(ID_IMAGE_MOVE_EARLIER, "前移", QKeySequence(Qt::ALT | Qt::Key_Left)),
                  Command(ID_IMAGE_MOVE_LATER, "后移", QKeySequence(Qt::ALT | Qt::Key_Right))});
    return menu;
}

const MenuTemplate& EditMenuTemplate()
{
    static const MenuTemplate menu = OnePopup(
        IDR_EDIT_MENU, "编辑", {Command(ID_EDIT_CLEAR, "清空"), Command(ID_EDIT_SAVE_AS, "文件另存为")});
    return menu;
}

}  // namespace res
