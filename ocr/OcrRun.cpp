#include "ocr/OcrRun.h"

namespace {

// The picture's extension, as the program expects, is assumed to be a dot and three letters.
constexpr qsizetype kCutFromPicture = 4;

const QString kResultSuffix = QStringLiteral(".txt");
const QString kWordListSuffix = QStringLiteral(".tsv");
const QString kLanguageSwitch = QStringLiteral("-l");
// The pictures' resolution, which they do not carry: left to guess it from the letters'
// heights, the program took a ruled table for a picture and read none of it.
const QStringList kResolution{QStringLiteral("--dpi"), QStringLiteral("300")};
// The program's outputs: its text, and its word list with every word's box and block.
const QStringList kOutputs{QStringLiteral("txt"), QStringLiteral("tsv")};

QString Quoted(const QString& text)
{
    return u'"' + text + u'"';
}

}  // namespace

QString OcrLanguageName(int language)
{
    // English and unknown values alike give an empty name, which OcrLanguageArguments turns into
    // no options.
    switch (language) {
        case kSimplifiedChinese:
            return QStringLiteral("chi_sim");
        case kTraditionalChinese:
            return QStringLiteral("chi_tra");
        default:
            return {};
    }
}

QStringList OcrLanguageArguments(int language)
{
    const QString name = OcrLanguageName(language);
    if (name.isEmpty())
        return kResolution;
    return QStringList{kLanguageSwitch, name} + kResolution;
}

QString OcrOutputBase(const QString& picture)
{
    // "/a/scan.jpg" gives "/a/scan". The floor of 0 matters for paths under four characters:
    // left() returns the whole text for a negative count.
    return picture.left(qMax<qsizetype>(0, picture.size() - kCutFromPicture));
}

QString OcrResultPathOf(const QString& outputBase)
{
    return outputBase + kResultSuffix;
}

COcrRun BuildOcrRun(const QString& picture, const QString& tempImage, const QString& workBase, int language)
{
    COcrRun run;
    run.picture = picture;
    run.resultPath = OcrResultPathOf(OcrOutputBase(picture));
    run.programResultPath = OcrResultPathOf(workBase);
    run.programWordListPath = workBase + kWordListSuffix;
    run.parameters = Quoted(tempImage) + u' ' + Quoted(workBase);
    run.arguments = QStringList{tempImage, workBase};
    if (const QStringList options = OcrLanguageArguments(language); !options.isEmpty()) {
        run.parameters += u' ' + options.join(u' ');
        run.arguments << options;
    }
    // Not in the parameter string, which records the command line a user would type.
    run.arguments << kOutputs;
    return run;
}
