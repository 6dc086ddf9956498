#pragma once
// The page module's entries, resolved once when first asked for and kept for the life of
// the process; null when the module can't be loaded.

#include "page/detector/BookPages.h"
#include "page/detector/DocumentEnhancer.h"
#include "page/detector/PageDetector.h"

namespace page {

using FindPageEntry = decltype(&ScannerFindPage);
using WarpPageEntry = decltype(&ScannerWarpPage);
using EnhanceDocumentEntry = decltype(&ScannerEnhanceDocument);
using FindTextPageEntry = decltype(&ScannerFindTextPage);
using FindSpreadEntry = decltype(&ScannerFindSpread);
using FlattenPageEntry = decltype(&ScannerFlattenPage);

struct PageModuleEntries {
    FindPageEntry findPage = nullptr;
    WarpPageEntry warpPage = nullptr;
    EnhanceDocumentEntry enhanceDocument = nullptr;
    FindTextPageEntry findTextPage = nullptr;
    FindSpreadEntry findSpread = nullptr;
    FlattenPageEntry flattenPage = nullptr;
};

// Thread-safe: the first caller loads, every other waits for it.
const PageModuleEntries& PageModule();

}  // namespace page
