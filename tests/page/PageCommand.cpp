// A program that runs one page command on a picture file, as the window's menu does, for
// the tests that kill it while it works: page-command straighten|enhance|split PICTURE.
// Prints "ready" before the work starts, then the new file's path (or nothing; for a
// split, the left page's).
#include "page/BookPages.h"
#include "page/PageEnhancer.h"
#include "page/PageStraightener.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString picture = QString::fromLocal8Bit(argv[2]);
    std::printf("ready\n");
    std::fflush(stdout);
    QString written;
    if (std::strcmp(argv[1], "enhance") == 0)
        written = page::EnhancePictureFile(picture).path;
    else if (std::strcmp(argv[1], "split") == 0)
        written = page::SplitSpreadFile(picture).left;
    else
        written = page::StraightenPictureFile(picture).path;
    std::printf("%s\n", qPrintable(written));
    return written.isEmpty() ? 1 : 0;
}
