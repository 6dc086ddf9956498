/*
 * Converts dialog units to pixels through a font's base cell, defines the two template fonts and
 * strips mnemonic marks from captions.
 */
#include "DialogTemplate.h"

#include <QRegularExpression>

namespace platform {
namespace {

// Horizontal dialog units are quarters of the base width, vertical ones eighths of the
// base height.
constexpr int kHorizontalUnitsPerBase = 4;
constexpr int kVerticalUnitsPerBase = 8;

int MulDivRounded(int value, int numerator, int denominator)
{
    // Widened before multiplying so the product can't overflow an int. Half the divisor is then
    // added away from zero: 5 units at base width 6 give (30 + 2) / 4 = 8, and -5 give -8.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

DialogFont SongTi9()
{
    return {{QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")}, 9, QSize(6, 12)};
}

DialogFont System10()
{
    return {{QStringLiteral("Noto Sans CJK SC")}, 10, QSize(8, 16)};
}

int DialogUnitsToPixelsX(int units, const DialogFont& font)
{
    return MulDivRounded(units, font.baseUnits.width(), kHorizontalUnitsPerBase);
}

int DialogUnitsToPixelsY(int units, const DialogFont& font)
{
    return MulDivRounded(units, font.baseUnits.height(), kVerticalUnitsPerBase);
}

QRect DialogUnitsToPixels(const QRect& units, const DialogFont& font)
{
    // Position and size are rounded apart, so edges can shift: at base width 6, x 1 and width 1
    // become 2 and 2, ending at 4, though 2 units make 3.
    return {DialogUnitsToPixelsX(units.x(), font), DialogUnitsToPixelsY(units.y(), font),
            DialogUnitsToPixelsX(units.width(), font), DialogUnitsToPixelsY(units.height(), font)};
}

QSize DialogUnitsToPixels(const QSize& units, const DialogFont& font)
{
    return {DialogUnitsToPixelsX(units.width(), font), DialogUnitsToPixelsY(units.height(), font)};
}

QString SpokenCaption(QString caption)
{
    // Each match takes the "&" and the character after it, so "&Save && Close" becomes "Save &
    // Close". A lone "&" at the end stays.
    static const QRegularExpression mnemonic(QStringLiteral("&(.)"));
    return caption.replace(mnemonic, QStringLiteral("\\1"));
}

}  // namespace platform
