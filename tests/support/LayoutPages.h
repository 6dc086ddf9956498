#pragma once
// Printed pages of known text in known reading order, drawn with Qt: one to three columns,
// headings across the columns, Chinese lines with English words and numbers in them, dense
// character grids and ruled tables, in Simplified and Traditional Chinese and in English.
// Each page is laid out on an A4 sheet at 300 dpi and can be drawn at any size.

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

enum class EPageScript { Simplified, Traditional, English };

enum class EPageLayout {
    OneColumn,     // the whole width, lines of a dense character grid in Chinese
    TwoColumns,    // a heading across two columns
    ThreeColumns,  // a heading across three columns
    TwoArticles,   // two columns, a second heading across them halfway, two more columns
    MixedLines,    // one column of Chinese with English words and numbers in its lines
    Table,         // a heading and a ruled table, read row by row
};

struct CLayoutOptions {
    EPageLayout layout = EPageLayout::OneColumn;
    EPageScript script = EPageScript::Simplified;
    QString bodyFont;     // a family fc-list names
    QString headingFont;  // empty: the body's
    double bodyPoints = 10;
    double gutterMm = 8;  // between columns
    double lineSpacing = 1.45;
    quint32 seed = 1;
    // The part of the sheet's height the text may take, from the top margin (a short
    // page for a quick test); 1 fills the sheet.
    double filled = 1;
};

struct CLayoutBlock {
    QRectF box;  // on the 300 dpi sheet
    QStringList lines;
    QString family;
    int pixelSize = 0;
    double lineSpacing = 1.45;
    bool centred = false;
};

struct CLayoutPage {
    QSize sheet;                 // 300 dpi A4
    QList<CLayoutBlock> blocks;  // in reading order
    QList<QLineF> rules;         // a table's lines
    QString text;                // what was printed, in reading order, a line a line
};

CLayoutPage LayOutPage(const CLayoutOptions& options);

// The text pages are made of: sentences of plain Simplified Chinese, and ordinary English
// words, put together in an order of a seed, so that no language model can guess a line.
const QStringList& SimplifiedSentences();
const QStringList& EnglishWords();

// The page drawn black on white at `width` pixels wide (its height in the sheet's aspect).
QImage DrawPage(const CLayoutPage& page, int width);

// What a reading is compared by: the characters in order without any white space, in one
// form (full- and half-width alike).
QString ComparableText(const QString& text);

// The character error rate of `read` against `printed`: the edits that turn one into the
// other over the printed characters (ComparableText of both).
double CharacterErrorRate(const QString& printed, const QString& read);
