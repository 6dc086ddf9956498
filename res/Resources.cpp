#include "Resources.h"

#include "DialogTemplates.h"
#include "ResourceIds.h"

#include <QFile>
#include <QHash>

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
        case IDD_LANGUAGE_DIALOG:
            return &LanguageDialogTemplate();
        case IDD_VIDEO_DIALOG:
            return &VideoDialogTemplate();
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
