#pragma once
// The invisible text layer of one page: the recognised words in the glyphless font, laid
// over the picture line by line so that a viewer's selection covers the printed words.

#include "pdf/WordBoxes.h"
#include "pdf/writer/PdfWriter.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>

// Characters written without a space between them when they meet at a word boundary:
// Chinese and Japanese scripts and their punctuation, which separate no words.
bool IsCjkCharacter(char32_t character);

// Whether two neighbouring words of a line are separated by a space in the text layer:
// always, except where the last character of `left` and the first of `right` are both CJK.
bool SpaceBetween(const QString& left, const QString& right);

// The content-stream operators that draw `lines` (in the pixels of a picture of
// `pictureSize`) invisibly (text render mode 3) on a page of `pageSize` points, in the font
// resource `fontName`. Each line's glyphs stand on the bottom of its box and are as tall as
// the box; each word starts where its box starts and is stretched to reach the next word
// (CJK neighbours) or its own end, followed by a space stretched over the gap to the next
// word where one belongs. So a viewer's selection covers the printed words, and neighbouring
// CJK glyphs touch, which keeps text extraction from guessing a space between them.
QByteArray TextLayerOperators(const QList<COcrLine>& lines, QSize pictureSize, QSizeF pageSize,
                              const QByteArray& fontName);
