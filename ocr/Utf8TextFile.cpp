#include "ocr/Utf8TextFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>

namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

}  // namespace

bool ReadUtf8TextFile(const QString& path, QString& text)
{
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.peek(kByteOrderMark.size()) == kByteOrderMark)
        file.skip(kByteOrderMark.size());
    // Room for the whole file, mark included, and one more zero byte: behind a mark the
    // last bytes stay zero, so the text always ends at a NUL.
    QByteArray bytes(file.size() + 1, '\0');
    if (file.read(bytes.data(), file.size()) < 0)
        return false;
    // Only the first mark is skipped: a second one stays in the text as a character.
    QStringDecoder toUtf16(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = toUtf16(bytes);
    decoded.truncate(decoded.indexOf(QChar(u'\0')));
    text = decoded;
    return true;
}
