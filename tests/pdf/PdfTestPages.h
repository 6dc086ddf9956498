#pragma once
// Pages with real text for the PDF tests and benchmark, drawn with Qt in a CJK font, with
// the box of every printed word; and what Poppler's and qpdf's tools say about a PDF file.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

struct CPrintedWord {
    QString text;
    QRectF box;  // in the picture's pixels
};

struct CTextPage {
    QImage image;
    // Latin lines give one word per space-separated word; a CJK line is one word.
    QList<CPrintedWord> words;
};

// `lines` in black on white, `pixelSize` high, on a page of `size` pixels.
CTextPage RenderTextPage(const QStringList& lines, int pixelSize, QSize size);

// A few lines of ordinary English and of Simplified Chinese.
QStringList EnglishLines();
QStringList ChineseLines();
// Lines of Traditional Chinese, most of their characters written otherwise in Simplified.
QStringList TraditionalLines();

struct CPdfWord {
    QString text;
    QRectF box;  // in points, from the page's top left
};

struct CPdfPageText {
    QSizeF size;  // in points
    QList<CPdfWord> words;
};

// Runs `program` with `arguments`; its standard output, or a null array when it could not
// run, did not end within a minute, or failed.
QByteArray RunTool(const QString& program, const QStringList& arguments);

// pdftotext -bbox: every page's size and words.
QList<CPdfPageText> PdfWords(const QString& pdf);
// pdftotext: the whole text layer.
QString PdfText(const QString& pdf);
// pdfinfo's page count, or -1.
int PdfPageCount(const QString& pdf);
// pdffonts: how many fonts are listed, and whether each one is embedded.
bool AllFontsEmbedded(const QString& pdf, int* fonts);
// qpdf --check passes.
bool QpdfCheckPasses(const QString& pdf);
// pdfimages -j into `folder`: the bytes of each JPEG image, in page order.
QList<QByteArray> PdfJpegs(const QString& pdf, const QString& folder);

// The whitespace-separated words of `text`.
QStringList WordsOf(const QString& text);
// How many of `expected` appear in `found` in the same order (a common subsequence).
int WordsInOrder(const QStringList& expected, const QStringList& found);
// The share of the characters of `lines` (spaces aside) that `words` hold in the same order.
double ShareOfCharactersInOrder(const QStringList& lines, const QList<CPdfWord>& words);
