#include "StockTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

#include <memory>

namespace platform {
namespace {

// Qt's own widgets, dialogs and boxes; the other catalogues are of modules the program
// doesn't use.
const QString kCatalogue = QStringLiteral("qtbase_zh_CN");

}  // namespace

bool InstallStockTranslations()
{
    // Owned by the application, so it ends with it.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    if (!translator->load(kCatalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get()))
        return false;
    installed = translator.release();
    return true;
}

}  // namespace platform
