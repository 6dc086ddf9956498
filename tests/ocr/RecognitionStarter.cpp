// Starts the recognition program given as its first argument on a worker thread, as the
// program does, and then waits for good: a test kills this process with SIGKILL, which
// gives it no chance to end the program itself, and looks whether the program went too.

#include "ocr/OcrManager.h"

#include <QCoreApplication>
#include <QStringList>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2)
        return 2;
    COcrManager manager(QString::fromLocal8Bit(argv[1]));
    manager.Start({QStringLiteral("in.jpg"), QStringLiteral("out")}, [](CRecognitionProcess& program) {
        program.Start();
        while (!program.WaitForEnd(10)) {
        }
    });
    for (;;)
        ::pause();
}
