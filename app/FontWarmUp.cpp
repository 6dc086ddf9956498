#include "FontWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace {

// The dialog font's family, whose match the captions need first.
constexpr const char* kDialogFamily = "Noto Serif CJK SC";

void ReadFontConfiguration()
{
    if (!FcInit())
        return;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kDialogFamily));
    if (!pattern)
        return;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result))
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
}

}  // namespace

CFontWarmUp::CFontWarmUp() : m_thread(ReadFontConfiguration) {}

CFontWarmUp::~CFontWarmUp()
{
    if (m_thread.joinable())
        m_thread.join();
    // Read at the start, released at the end, when Qt, which shares it, is gone. Fontconfig
    // links the patterns of its configuration by offsets, not pointers: a configuration
    // left behind looks unreachable to a leak checker, so every copy that ends, a second
    // copy ending right after its start above all, would seem to leak it.
    FcFini();
}
