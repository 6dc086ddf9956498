/*
 * Matches the dialog font on a separate thread, which then blocks on a future until Continue or
 * Join fills the promise.
 */
#include "FontWarmUp.h"

#include "platform/DialogFont.h"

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

// m_next is declared before m_reading, so the promise exists when its future is taken here.
CFontConfiguration::CFontConfiguration()
    : m_reading([next = m_next.get_future().share()] {
          ReadFontConfiguration();
          if (const std::function<void()> step = next.get())
              step();
      })
{
}

CFontConfiguration::~CFontConfiguration()
{
    // The thread must have ended before FcFini frees the configuration it uses.
    Join();
    FcFini();
}

void CFontConfiguration::Continue(std::function<void()> next)
{
    if (m_continued)
        return;
    m_continued = true;
    m_next.set_value(std::move(next));
}

void CFontConfiguration::Join()
{
    // An empty function wakes the waiting thread. After an earlier Continue this does nothing,
    // since setting a promise twice throws.
    Continue({});
    m_reading.Join();
}

void LoadFontList(const platform::DialogTemplate& dialog)
{
    // Looking for the dialog font's families fills the list first.
    platform::DialogFontOf(dialog.font);
}
