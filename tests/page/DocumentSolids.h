#pragma once
// What a document photo may hold beyond text and thin marks: solid colour areas (a seal's
// filled face, a highlighter's stroke over a line, a table with shaded rows, a photograph
// printed on the page) and the desk showing beside the page when it was not straightened.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRandomGenerator>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace documenttest {

struct SolidArea {
    QString kind;   // "seal", "highlighter", "shaded row", "photo"
    QImage core;    // Grayscale8: 255 well inside the area, away from its edges and any print
    QColor colour;  // the area's mean colour on the flat page, relative to its paper (paper white)
};

// Draws the solid areas into `page` below `textEnd` (the print's last line) and over the
// line of text at `lineBox`, with colours of `palette` (0 or 1: other hues, for a held-out
// part); answers each area's core (without `print`, the text's grown mask) and colour.
QList<SolidArea> DrawSolidAreas(QImage& page, double textEnd, const QRectF& lineBox, const QImage& print,
                                int dpi, int palette, QRandomGenerator& random);

// The text printed in the table's rows, a row a line.
QStringList SolidAreasText();

// `picture` with a band of wooden desk `share` of its width along its right side and of its
// height along its bottom, as when the page lay in the frame unstraightened.
QImage WithDeskBand(const QImage& picture, double share, QRandomGenerator& random);

// `mask` grown to the size WithDeskBand gives, the new part unset.
QImage PaddedMask(const QImage& mask, QSize size);

// Grayscale8: 255 where WithDeskBand added desk to a picture of `page` pixels.
QImage DeskMask(QSize page, QSize size);

}  // namespace documenttest
