// The start and end around the font set-up, in the program's order: the font configuration
// read on its own thread while the application starts, the warm-up's second step (Qt's font
// list and the dialog font) handed to that thread once the application object is made, then
// the application and the warm-up ending in that order. Two ways to end, each a run of its
// own:
//   (no argument) Qt draws text with the configuration on two threads and holds font
//                 engines of its own: releasing the configuration after Qt must not crash
//                 or assert;
//   alone         nothing but the reading, never handed a second step, as a second copy
//                 that hands over may end before Qt has used a font: it must still end, and
//                 under the leak checker nothing of the configuration may be left behind
//                 (the checker fails the run when it finds it).

#include "app/FontWarmUp.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>

#include <cstdio>

namespace {

// Text in the dialog font, so that Qt loads and holds font engines of its own.
bool DrawCaption()
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Noto Serif CJK SC"), 9));
    painter.drawText(image.rect(), QStringLiteral("数码扫描仪 拍照"));
    painter.end();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    CFontConfiguration fonts;
    if (argc > 1 && qstrcmp(argv[1], "alone") == 0)
        return 0;
    QApplication application(argc, argv);
    fonts.Continue([] { DrawCaption(); });
    // As in the program: the second step ends before the application object does.
    const auto joined = qScopeGuard([&fonts] { fonts.Join(); });
    if (!DrawCaption()) {
        std::fputs("the caption drew nothing: no font was found\n", stderr);
        return 1;
    }
    return 0;
}
