#include "pdf/TextLayer.h"

#include <algorithm>

namespace {

constexpr double kFullScalePercent = 100.0;
// Thinner than this a word's box gives no readable placement; its glyphs are left out.
constexpr double kMinimumFontPoints = 0.5;
constexpr char16_t kSpace = u' ';
constexpr char16_t kReplacement = 0xFFFD;

QByteArray Number(double value)
{
    QByteArray text = QByteArray::number(value, 'f', 3);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.'))
        text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

// The glyph codes of `text`: one two-byte code per UTF-16 unit of the basic plane, the code
// of the character itself. A character beyond it has no code of its own in a two-byte
// identity encoding and is written as the replacement character.
QByteArray HexCodes(const QString& text)
{
    QByteArray codes;
    for (const char32_t character : text.toUcs4()) {
        const char16_t code = character > 0xFFFF ? kReplacement : char16_t(character);
        codes.append(char(code >> 8)).append(char(code & 0xFF));
    }
    return '<' + codes.toHex().toUpper() + '>';
}

qsizetype GlyphCount(const QString& text)
{
    return text.toUcs4().size();
}

class CLineWriter {
public:
    CLineWriter(QByteArray& out, const QByteArray& fontName, double scaleX, double scaleY, int pictureHeight)
        : m_out(out),
          m_fontName(fontName),
          m_scaleX(scaleX),
          m_scaleY(scaleY),
          m_pictureHeight(pictureHeight)
    {
    }

    void Write(const COcrLine& line)
    {
        m_fontSize = line.box.height() * m_scaleY;
        if (m_fontSize < kMinimumFontPoints)
            return;
        m_baseline = (m_pictureHeight - (line.box.top() + line.box.height())) * m_scaleY;
        m_out += '/' + m_fontName + ' ' + Number(m_fontSize) + " Tf\n";
        for (qsizetype i = 0; i < line.words.size(); ++i) {
            const COcrWord& word = line.words[i];
            const COcrWord* next = i + 1 < line.words.size() ? &line.words[i + 1] : nullptr;
            const bool space = next && SpaceBetween(word.text, next->text);
            const int end = next && !space && next->box.left() > word.box.left()
                                ? next->box.left()
                                : word.box.left() + word.box.width();
            Show(word.box.left(), end - word.box.left(), HexCodes(word.text), GlyphCount(word.text));
            if (space) {
                const int wordEnd = word.box.left() + word.box.width();
                Show(wordEnd, std::max(1, next->box.left() - wordEnd), HexCodes(QString(kSpace)), 1);
            }
        }
    }

private:
    // Shows `glyphs` from pixel column `left`, stretched over `width` pixels.
    void Show(int left, int width, const QByteArray& codes, qsizetype glyphs)
    {
        if (glyphs == 0)
            return;
        const double natural = glyphs * m_fontSize * kGlyphlessWidth / 1000.0;
        const double stretch = kFullScalePercent * width * m_scaleX / natural;
        m_out += "1 0 0 1 " + Number(left * m_scaleX) + ' ' + Number(m_baseline) + " Tm " + Number(stretch) +
                 " Tz " + codes + " Tj\n";
    }

    QByteArray& m_out;
    QByteArray m_fontName;
    double m_scaleX;
    double m_scaleY;
    int m_pictureHeight;
    double m_fontSize = 0;
    double m_baseline = 0;
};

}  // namespace

QByteArray TextLayerOperators(const QList<COcrLine>& lines, QSize pictureSize, QSizeF pageSize,
                              const QByteArray& fontName)
{
    if (lines.isEmpty() || pictureSize.isEmpty())
        return {};
    QByteArray out = "BT\n3 Tr\n";
    CLineWriter writer(out, fontName, pageSize.width() / pictureSize.width(),
                       pageSize.height() / pictureSize.height(), pictureSize.height());
    for (const COcrLine& line : lines)
        writer.Write(line);
    out += "ET\n";
    return out;
}
