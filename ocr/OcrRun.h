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
    // The work folder's output base followed by ".txt": where the program writes the text,
    // and where the text in reading order replaces it (ocr/OrderedResult.h).
    QString programResultPath;
    // The work folder's output base followed by ".tsv": the program's word list, with the
    // box and block of every word, which the reading order is judged from.
    QString programWordListPath;
    // What the program is given, one entry per argument: the same pieces as `parameters`,
    // and the outputs it is asked for.
    QStringList arguments;
};

// The recognition program's name for `language`; empty for English, which is its default.
QString OcrLanguageName(int language);

// What the program is told after the output base for `language`: "-l" and the language's
// name (nothing for English, its default), and the resolution, "--dpi 300". The program's
// own page analysis is kept; the reading order is judged from its blocks afterwards
// (ocr/ReadingOrder.h).
QStringList OcrLanguageArguments(int language);

// The picture's full path without its last four characters, whatever they are: the base
// the program appends ".txt" to.
QString OcrOutputBase(const QString& picture);

// The base followed by ".txt", as the program makes its result's name.
QString OcrResultPathOf(const QString& outputBase);

// `workBase`: the output base in the run's private folder, which the program is told.
COcrRun BuildOcrRun(const QString& picture, const QString& tempImage, const QString& workBase, int language);
