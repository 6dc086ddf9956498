/*
 * Builds a QFont from a template's font, filtering its families first.
 */
#include "DialogFont.h"

#include <QFontDatabase>

namespace platform {

QFont DialogFontOf(const DialogFont& font)
{
    QStringList present;
    // With families A, B, C and only B and C installed, B leads.
    for (const QString& family : font.families) {
        if (QFontDatabase::hasFamily(family))
            present.append(family);
    }
    QFont qfont;
    qfont.setFamilies(present.isEmpty() ? font.families : present);
    qfont.setPointSize(font.pointSize);
    return qfont;
}

}  // namespace platform
