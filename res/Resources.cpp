#include "Resources.h"

#include "DialogTemplates.h"
#include "ResourceIds.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace res {
namespace {

QString ResourcePath(const char* kind, int id, const char* extension)
{
    return QStringLiteral(":/res/%1/%2.%3").arg(QLatin1String(kind)).arg(id).arg(QLatin1String(extension));
}

const QHash<int, QString>& StringTable()
{
    static const QHash<int, QString> strings{
        {IDS_ABOUTBOX, QStringLiteral("关于本软件(&A)...")},
    };
    return strings;
}

}  // namespace

const platform::DialogTemplate* LoadDialogTemplate(int id)
{
    switch (id) {
        case IDD_SCANNER_DIALOG:
            return &ScannerDialogTemplate();
        case IDD_ABOUTBOX:
            return &AboutDialogTemplate();
        default:
            return nullptr;
    }
}

QString LoadString(int id)
{
    return StringTable().value(id);
}

QImage LoadBitmap(int id)
{
    return QImage(ResourcePath("bitmaps", id, "bmp"), "BMP");
}

QIcon LoadIcon(int id)
{
    const QString path = ResourcePath("icons", id, "svg");
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

}  // namespace res

namespace res {

QImage LoadIconImage(int id)
{
    const QString path = ResourcePath("icons", id, "svg");
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QImage image(renderer.defaultSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    return image;
}

const MenuTemplate* LoadMenu(int id)
{
    switch (id) {
        case IDR_FILE_MENU:
            return &FileMenuTemplate();
        case IDR_IMAGE_MENU:
            return &ImageMenuTemplate();
        case IDR_EDIT_MENU:
            return &EditMenuTemplate();
        default:
            return nullptr;
    }
}

}  // namespace res
