#pragma once
// The invisible text layer of one page: the recognised words in the glyphless font, laid
// over the picture line by line so that a viewer's selection covers the printed words.

#include "ocr/CjkText.h"
#include "pdf/WordBoxes.h"
#include "pdf/writer/PdfWriter.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>

// The content-stream operators that draw `lines` (in the pixels of a picture of
// `pictureSize`) invisibly (text render mode 3) on a page of `pageSize` points, in the font
// resource `fontName`. Each line's glyphs stand on the bottom of its box and are as tall as
// the box; each word starts where its box starts and is stretched to reach the next word
// (CJK neighbours) or its own end, followed by a space stretched over the gap to the next
// word where one belongs. So a viewer's selection covers the printed words, and neighbouring
// CJK glyphs touch, which keeps text extraction from guessing a space between them.
QByteArray TextLayerOperators(const QList<COcrLine>& lines, QSize pictureSize, QSizeF pageSize,
                              const QByteArray& fontName);
