#include "page/PageModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace page {

namespace {

// Where the module lies: beside the build's own programs while they run from the build
// folder (the tests, the benchmarks, `make run`), and in the program's private library
// folder once installed. Only the installed place is looked at by an installed program.
QString PageModulePath()
{
    const QString programs = QCoreApplication::applicationDirPath();
    const QString build = QDir::cleanPath(QStringLiteral(SCANNER_BUILD_DIR));
    if (programs.isEmpty() || programs == build || programs.startsWith(build + QLatin1Char('/')))
        return QStringLiteral(SCANNER_PAGE_MODULE_BUILD_PATH);
    return QDir::cleanPath(programs + QLatin1Char('/') + QStringLiteral(SCANNER_PAGE_MODULE_FROM_PROGRAM));
}

PageModuleEntries LoadPageModule()
{
    QLibrary module(PageModulePath());
    PageModuleEntries entries;
    entries.findPage = reinterpret_cast<FindPageEntry>(module.resolve(SCANNER_FIND_PAGE_SYMBOL));
    entries.warpPage = reinterpret_cast<WarpPageEntry>(module.resolve(SCANNER_WARP_PAGE_SYMBOL));
    return entries;
}

}  // namespace

const PageModuleEntries& PageModule()
{
    static const PageModuleEntries entries = LoadPageModule();
    return entries;
}

}  // namespace page
