/*
 * Loads the PDF writer module at run time and keeps the outcome, so a failed load is not tried
 * again.
 */
#include "pdf/PdfWriterModule.h"

#include "platform/ProgramModule.h"

#include <QLibrary>

namespace pdf {

namespace {

template <typename Entry>
void Resolve(QLibrary& module, const char* symbol, Entry& entry)
{
    entry = reinterpret_cast<Entry>(module.resolve(symbol));
}

PdfWriterModuleEntries LoadPdfWriterModule()
{
    // The library stays loaded when this QLibrary goes out of scope, so the resolved addresses
    // remain valid.
    QLibrary module(platform::ProgramModulePath(QStringLiteral(SCANNER_PDF_MODULE_BUILD_PATH),
                                                QStringLiteral(SCANNER_PDF_MODULE_FROM_PROGRAM)));
    PdfWriterModuleEntries entries;
    Resolve(module, SCANNER_PDF_CREATE_SYMBOL, entries.create);
    Resolve(module, SCANNER_PDF_DESTROY_SYMBOL, entries.destroy);
    Resolve(module, SCANNER_PDF_ADD_PAGE_SYMBOL, entries.addPage);
    Resolve(module, SCANNER_PDF_WRITE_SYMBOL, entries.write);
    // One absent symbol discards the others too: callers get a full set or all nulls.
    return entries.IsLoaded() ? entries : PdfWriterModuleEntries{};
}

}  // namespace

const PdfWriterModuleEntries& PdfWriterModule()
{
    static const PdfWriterModuleEntries entries = LoadPdfWriterModule();
    return entries;
}

}  // namespace pdf
