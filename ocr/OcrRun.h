#pragma once
// One recognition run as the recognition program is told about it: which picture, where
// the black-and-white image it reads lies, where it writes the text (in the run's private
// folder), in which language, and where the result goes beside the picture.

#include <QString>
#include <QStringList>

// The choices of the language dialog, in the order of its radio buttons.
enum OcrLanguage {
    kSimplifiedChinese = 0,
    kTraditionalChinese = 1,
    kEnglish = 2,
};

struct COcrRun {
    QString picture;
    // The command line's parameter string: the quoted temporary image, a space, the quoted
    // output base and the language option. Kept as the record of the run; the program is
    // started with `arguments`, never through a shell, so no quote or shell character in a
    // picture's name can add arguments or commands.
    QString parameters;
    // The picture's output base followed by ".txt": where the result is put beside it.
    QString resultPath;
    // The work folder's output base followed by ".txt": where the program writes the text.
    QString programResultPath;
    // What the program is given, one entry per argument: the same pieces as `parameters`.
    QStringList arguments;
};

// The recognition program's name for `language`; empty for English, which is its default.
QString OcrLanguageName(int language);

// What the program is told after the output base for `language`: "-l" and the language's
// name, nothing for English. For the Chinese languages also "--psm 4", a single column of
// text: their characters stand on a grid, and the gaps between them line up from line to
// line; the program's own page analysis took those lanes for gaps between columns and read
// a dense page of a full-size still column by column, a quarter to a third of its
// characters right (with the option, 0.986 to 0.992).
QStringList OcrLanguageArguments(int language);

// The picture's full path without its last four characters, whatever they are: the base
// the program appends ".txt" to.
QString OcrOutputBase(const QString& picture);

// The base followed by ".txt", as the program makes its result's name.
QString OcrResultPathOf(const QString& outputBase);

// `workBase`: the output base in the run's private folder, which the program is told.
COcrRun BuildOcrRun(const QString& picture, const QString& tempImage, const QString& workBase, int language);
