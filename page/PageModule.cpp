/*
 * Loads the page module from the path that ProgramModulePath gives and gathers its entries in one
 * shared table.
 */
#include "page/PageModule.h"

#include "platform/ProgramModule.h"

#include <QLibrary>

namespace page {

namespace {

QString PageModulePath()
{
    return platform::ProgramModulePath(QStringLiteral(SCANNER_PAGE_MODULE_BUILD_PATH),
                                       QStringLiteral(SCANNER_PAGE_MODULE_FROM_PROGRAM));
}

PageModuleEntries LoadPageModule()
{
    // QLibrary's destructor doesn't unload the library, so the entries stay callable after this
    // object is gone.
    QLibrary module(PageModulePath());
    PageModuleEntries entries;
    // The first resolve loads the library. A symbol that can't be resolved gives null, so callers
    // test the entry they need.
    entries.findPage = reinterpret_cast<FindPageEntry>(module.resolve(SCANNER_FIND_PAGE_SYMBOL));
    entries.warpPage = reinterpret_cast<WarpPageEntry>(module.resolve(SCANNER_WARP_PAGE_SYMBOL));
    entries.enhanceDocument =
        reinterpret_cast<EnhanceDocumentEntry>(module.resolve(SCANNER_ENHANCE_DOCUMENT_SYMBOL));
    entries.findTextPage = reinterpret_cast<FindTextPageEntry>(module.resolve(SCANNER_FIND_TEXT_PAGE_SYMBOL));
    entries.findSpread = reinterpret_cast<FindSpreadEntry>(module.resolve(SCANNER_FIND_SPREAD_SYMBOL));
    entries.flattenPage = reinterpret_cast<FlattenPageEntry>(module.resolve(SCANNER_FLATTEN_PAGE_SYMBOL));
    return entries;
}

}  // namespace

const PageModuleEntries& PageModule()
{
    // A failed load is kept as well: later calls get the same null entries without another try.
    static const PageModuleEntries entries = LoadPageModule();
    return entries;
}

}  // namespace page
