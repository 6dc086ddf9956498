#pragma once
// Photos of printed documents under a desk lamp, drawn for the scan look's tests and its
// benchmark: an A4 page of English or Chinese text (with a red stamp and a blue pen's
// strokes), lit from one side so that the light falls off across it, partly in a hand's
// soft shadow, with the camera's blur and noise, as a JPEG.

#include "DocumentSolids.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>

namespace documenttest {

enum class Script { English, Chinese };

struct DocumentRecipe {
    Script script = Script::English;
    quint32 seed = 1;
    int dpi = 150;
    // The share of the lamp's light lost on the way across the page (0: even light).
    double falloff = 0.6;
    bool handShadow = true;
    double noise = 4.0;  // the camera's noise, a standard deviation in grey levels
    double blur = 0.7;   // the lens's blur, in pixels
    int jpegQuality = 75;
    bool stamp = true;
    bool pen = true;
    bool grey = false;                // the camera in black and white
    QString family;                   // empty: a family of the script chosen by the seed
    double pointSize = 0.0;           // 0: chosen by the seed
    int lines = 0;                    // 0: the whole page
    QColor ink = QColor(20, 20, 24);  // the text's
    // Solid colour areas below the text and a highlighter over a line (DrawSolidAreas), in
    // the colours of `solidPalette`.
    bool solids = false;
    int solidPalette = 0;
    // The desk beside the page, this share of its width at its right and of its height
    // below it (WithDeskBand): the photo of a page that was not straightened.
    double deskBand = 0.0;
};

struct DocumentPhoto {
    QImage flat;   // the printed page, evenly lit and sharp
    QImage photo;  // the page under the lamp, as the camera saw it (decoded from `jpeg`)
    QByteArray jpeg;
    QString text;        // what is printed, one line of the page a line
    QImage paper;        // Grayscale8: 255 where the page is bare paper, well away from any print
    QImage stampCore;    // Grayscale8: 255 where only the stamp's ink lies
    QColor stampColour;  // the stamp's ink on white paper
    QImage penCore;      // Grayscale8: 255 where only the pen's ink lies
    QColor penColour;
    QImage textCore;  // Grayscale8: 255 where the text's ink covers the page fully
    QList<SolidArea> solids;
    QImage desk;  // Grayscale8: 255 where the desk shows; the other masks are of the photo's size
};

DocumentPhoto MakeDocumentPhoto(const DocumentRecipe& recipe);

// The characters of `text` that count for recognition: without any white space, with
// full-width punctuation as its half-width twin.
QString CountedCharacters(const QString& text);

// The share of `truth`'s counted characters that `recognized` gets wrong: the edit
// distance (insertions, deletions, substitutions) over the truth's length.
double CharacterErrorRate(const QString& truth, const QString& recognized);

// The hue of `colour` in degrees, and the smaller angle between two hues.
double HueOf(const QColor& colour);
double HueDistance(double first, double second);

// The mean colour of `picture` where `mask` is set (scaled to the picture's size).
QColor MeanColourWhere(const QImage& picture, const QImage& mask);

// The grey levels of `picture` at the `low` and `high` quantile where `mask` is set.
std::pair<int, int> GreyQuantilesWhere(const QImage& picture, const QImage& mask, double low, double high);

}  // namespace documenttest
