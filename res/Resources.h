#pragma once
// The program's resources, reached by number. A number that names no resource answers
// null (a null pointer, text, image or icon), so every caller's failure path can be tried.

#include "MenuTemplate.h"
#include "platform/DialogTemplate.h"

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QString>

namespace res {

// The main window's title, by which a running copy is found.
inline const QString kScannerTitle = QStringLiteral("数码扫描仪");

const platform::DialogTemplate* LoadDialogTemplate(int id);
QString LoadString(int id);
// Read anew from the resource at every call; nothing is cached.
QImage LoadBitmap(int id);
QIcon LoadIcon(int id);
// The icon at its own size (the size its artwork is made for), in pixels `ratio` times as
// dense: drawn for that density where it is one the icons are made for (1, 1.25, 1.5, 2),
// else smoothly scaled from the next denser drawing. Its device pixel ratio is set, so it
// covers its own size in the pixels of a painter. Null when missing.
QImage LoadIconImage(int id, qreal ratio = 1.0);
const MenuTemplate* LoadMenu(int id);
// The text of the item of menu `menuId` that posts `command`, wherever it stands in the
// menu; empty when there is none.
QString LoadMenuItemText(int menuId, int command);
// The command of the item of menu `menuId` whose key is `key`; 0 when there is none.
int LoadMenuCommandOfKey(int menuId, const QKeySequence& key);

}  // namespace res
