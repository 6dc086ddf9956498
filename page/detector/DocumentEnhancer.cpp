/*
 * Exposes the scan look as a plain C function over raw pixel buffers, turning its outcome into the
 * header's integer codes.
 */
#include "DocumentEnhancer.h"

#include "ModulePictures.h"
#include "ScanLook.h"

// Exported under its unmangled name, so that a lookup by SCANNER_ENHANCE_DOCUMENT_SYMBOL finds it.
extern "C" __attribute__((visibility("default"))) int ScannerEnhanceDocument(
    const unsigned char* source, int width, int height, int stride, unsigned char* target, int targetStride)
{
    if (!pagedetector::IsUsablePicture(source, width, height, stride) ||
        !pagedetector::IsUsablePicture(target, width, height, targetStride))
        return 0;
    pagedetector::KeepOpenCvToTheCallersThread();
    try {
        // Nothing copies `look` back afterwards: the result reaches the caller only because it is
        // written into the target's own rows.
        cv::Mat look = pagedetector::WrapPicture(target, width, height, targetStride);
        const pagedetector::ELook kind =
            pagedetector::MakeScanLook(pagedetector::WrapPicture(source, width, height, stride), look);
        return kind == pagedetector::ELook::Grey ? kScannerEnhancedGrey : kScannerEnhancedColour;
    } catch (const cv::Exception&) {
        // Out of memory and the like come as exceptions; here they mean not done.
        return 0;
    }
}
