// A program that runs one page command on a picture file, as the window's menu does, for
// the tests that kill it while it works: page-command straighten|enhance PICTURE.
// Prints "ready" before the work starts, then the new file's path (or nothing).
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
    const QString written = std::strcmp(argv[1], "enhance") == 0 ? page::EnhancePictureFile(picture).path
                                                                 : page::StraightenPictureFile(picture).path;
    std::printf("%s\n", qPrintable(written));
    return written.isEmpty() ? 1 : 0;
}
