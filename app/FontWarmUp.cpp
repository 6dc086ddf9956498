#include "FontWarmUp.h"

#include "platform/DialogTemplate.h"

#include <QFont>
#include <QFontMetrics>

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

CFontConfiguration::CFontConfiguration(std::function<void()> afterwards)
    : m_reading([afterwards = std::move(afterwards)] {
          ReadFontConfiguration();
          if (afterwards)
              afterwards();
      })
{
}

CFontConfiguration::~CFontConfiguration()
{
    m_reading.Join();
    FcFini();
}

void ResolveDialogFont(const platform::DialogTemplate& dialog)
{
    QFont font;
    font.setFamilies(dialog.font.families);
    font.setPointSize(dialog.font.pointSize);
    QString captions;
    for (const platform::ControlTemplate& control : dialog.controls)
        captions += control.caption;
    // Measuring the captions loads Qt's font list and resolves the font, and the fallback
    // families of every script they hold, into the caches all threads share.
    QFontMetrics(font).horizontalAdvance(captions);
}
