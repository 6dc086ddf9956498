#include "Resources.h"

#include "DialogTemplates.h"
#include "ResourceIds.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPixmap>

#include <iterator>

namespace res {
namespace {

QString ResourcePath(const char* kind, int id, const char* extension)
{
    return QStringLiteral(":/res/%1/%2.%3").arg(QLatin1String(kind)).arg(id).arg(QLatin1String(extension));
}

// The sizes the icons are drawn at, each icon at its own and the program's icon also
// larger for the desktop's panels.
constexpr QSize kIconSizes[] = {{16, 16}, {24, 24}, {48, 48}};

// The densities each icon is drawn for, in per cent of a pixel.
constexpr int kIconDensities[] = {100, 125, 150, 200};
constexpr int kPlainDensity = 100;

QString IconPath(int id, int size, int density = kPlainDensity)
{
    if (density == kPlainDensity)
        return QStringLiteral(":/res/icons/%1-%2.png").arg(id).arg(size);
    return QStringLiteral(":/res/icons/%1-%2@%3.png").arg(id).arg(size).arg(density);
}

// The least density an icon is drawn for that is at least `ratio`, else the greatest.
int DensityFor(qreal ratio)
{
    const int wanted = qRound(ratio * kPlainDensity);
    for (const int density : kIconDensities) {
        if (density >= wanted)
            return density;
    }
    return std::end(kIconDensities)[-1];
}

// Reads a picture of the program's own as the `format` it is. Left to find the format out,
// Qt would load every image format plugin to ask each whether it reads the picture, which
// at the program's start costs more than reading the pictures themselves.
QImage ReadImage(const QString& path, const char* format)
{
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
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
        case IDD_LANGUAGE_DIALOG:
            return &LanguageDialogTemplate();
        case IDD_VIDEO_DIALOG:
            return &VideoDialogTemplate();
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
    return ReadImage(ResourcePath("bitmaps", id, "bmp"), "BMP");
}

QIcon LoadIcon(int id)
{
    // Every size the icon is drawn at; the desktop picks the one it needs.
    QIcon icon;
    for (const QSize size : kIconSizes) {
        const QString path = IconPath(id, size.width());
        if (QFile::exists(path))
            icon.addPixmap(QPixmap::fromImage(ReadImage(path, "PNG")));
    }
    return icon;
}

}  // namespace res

namespace res {

QImage LoadIconImage(int id, qreal ratio)
{
    for (const QSize size : kIconSizes) {
        // The first size it is drawn at is the one its artwork is made for.
        if (!QFile::exists(IconPath(id, size.width())))
            continue;
        QImage image = ReadImage(IconPath(id, size.width(), DensityFor(ratio)), "PNG");
        const QSize pixels = (QSizeF(size) * ratio).toSize();
        if (image.isNull() || pixels.isEmpty())
            return image;
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        image.setDevicePixelRatio(qreal(pixels.width()) / size.width());
        return image;
    }
    return {};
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

namespace {

QString FindItemText(const QList<MenuItemTemplate>& items, int command)
{
    for (const MenuItemTemplate& item : items) {
        if (!item.IsSubmenu() && item.id == command)
            return item.text;
        if (const QString found = FindItemText(item.items, command); !found.isEmpty())
            return found;
    }
    return {};
}

int FindKeyCommand(const QList<MenuItemTemplate>& items, const QKeySequence& key)
{
    for (const MenuItemTemplate& item : items) {
        if (!item.IsSubmenu() && !item.key.isEmpty() && item.key == key)
            return item.id;
        if (const int found = FindKeyCommand(item.items, key))
            return found;
    }
    return 0;
}

}  // namespace

QString LoadMenuItemText(int menuId, int command)
{
    const MenuTemplate* menu = LoadMenu(menuId);
    return menu ? FindItemText(menu->items, command) : QString();
}

int LoadMenuCommandOfKey(int menuId, const QKeySequence& key)
{
    const MenuTemplate* menu = LoadMenu(menuId);
    return menu && !key.isEmpty() ? FindKeyCommand(menu->items, key) : 0;
}

}  // namespace res
