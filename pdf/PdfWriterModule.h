#pragma once
// The PDF writer module's entries, resolved once when first asked for and kept for the
// life of the process; all null when the module can't be loaded.

#include "pdf/writer/PdfWriter.h"

namespace pdf {

struct PdfWriterModuleEntries {
    decltype(&ScannerPdfCreate) create = nullptr;
    decltype(&ScannerPdfDestroy) destroy = nullptr;
    decltype(&ScannerPdfAddPage) addPage = nullptr;
    decltype(&ScannerPdfWrite) write = nullptr;

    bool IsLoaded() const { return create && destroy && addPage && write; }
};

// Thread-safe: the first caller loads, every other waits for it.
const PdfWriterModuleEntries& PdfWriterModule();

}  // namespace pdf
