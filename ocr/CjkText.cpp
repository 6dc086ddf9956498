#include "ocr/CjkText.h"

#include <algorithm>
#include <iterator>

namespace {

struct CCjkRange {
    char32_t first;
    char32_t last;
};

constexpr CCjkRange kCjkRanges[] = {
    {0x2E80, 0x2FDF},    // radicals
    {0x3000, 0x303F},    // CJK symbols and punctuation
    {0x3040, 0x30FF},    // kana
    {0x3100, 0x312F},    // bopomofo
    {0x3190, 0x31FF},    // kanbun, bopomofo extended, strokes, small kana
    {0x3400, 0x4DBF},    // extension A
    {0x4E00, 0x9FFF},    // unified ideographs
    {0xF900, 0xFAFF},    // compatibility ideographs
    {0xFE30, 0xFE4F},    // compatibility forms
    {0xFF00, 0xFFEF},    // full-width forms and punctuation
    {0x20000, 0x3134F},  // extensions B to G
};

char32_t FirstCharacter(const QString& text)
{
    return text.isEmpty() ? 0 : text.toUcs4().constFirst();
}

char32_t LastCharacter(const QString& text)
{
    if (text.isEmpty())
        return 0;
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text.at(text.size() - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(text.size() - 2), last);
    return last.unicode();
}

}  // namespace

bool IsCjkCharacter(char32_t character)
{
    return std::any_of(std::begin(kCjkRanges), std::end(kCjkRanges), [character](const CCjkRange& range) {
        return character >= range.first && character <= range.last;
    });
}

bool SpaceBetween(const QString& left, const QString& right)
{
    return !(IsCjkCharacter(LastCharacter(left)) && IsCjkCharacter(FirstCharacter(right)));
}
