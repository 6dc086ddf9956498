#pragma once
// Photos of open books, drawn for the flattening's and the spread's tests and the book
// benchmark: pages of text printed flat, then curled as a bound page lies (rising from the
// spine, flattening towards the outer edge), seen from above by a camera at a finite
// distance (so the lines bow and the page is foreshortened where it rises), with the
// gutter's shadow, a turn on the desk, the camera's blur and noise, as a JPEG.

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace booktest {

enum class Script { English, Simplified, Traditional };

struct BookRecipe {
    Script script = Script::English;
    quint32 seed = 1;
    QString family;  // empty: the script's sans-serif face
    double pointSize = 11.0;
    int dpi = 150;
    int lines = 0;            // lines a page; 0: the whole page
    bool spread = true;       // both pages, else the right one alone
    double curl = 0.0;        // the page's highest rise over the desk, a share of its width
    double gutter = 0.4;      // the share of light the gutter's shadow takes at the spine
    bool facingPage = false;  // one page: a strip of the facing page shows beside it
    bool offFrame = false;    // the page's outer edge and corners run off the frame
    double turn = 0.0;        // degrees
    double noise = 3.0;
    double blur = 0.7;
    int jpegQuality = 88;
};

struct BookPage {
    QImage flat;    // the printed page, flat and evenly lit
    QString text;   // what is printed on it, a line of the page a line
    QRect inPhoto;  // the part of the photo it takes, roughly
};

struct BookPhoto {
    QImage photo;  // decoded from `jpeg`
    QByteArray jpeg;
    std::vector<BookPage> pages;  // left to right
};

BookPhoto MakeBookPhoto(const BookRecipe& recipe);

// The families of a script's faces, sans-serif first.
QString SansOf(Script script);
QString SerifOf(Script script);

// The tesseract languages of a script.
QString LanguageOf(Script script);

}  // namespace booktest

namespace booktest {

// What tesseract reads in `picture` (one block of text) in `language`; empty when it
// could not be run.
QString ReadText(const QImage& picture, const QString& language);

}  // namespace booktest
