// Pictures read on two threads at once: each read keeps to its own limits, and nothing
// that holds for the whole process is changed along the way.

#include "Deadline.h"
#include "PictureFixtures.h"

#include "library/PictureReader.h"
#include "library/Thumbnail.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// Two threads run one and the same lambda, 200 rounds apiece, over a good JPEG, a BMP and a JPEG
// whose header claims 60000 × 60000. They share the fixture paths, which are read and not written,
// and two atomics that gather the outcome. The threads assert nothing themselves: the main thread
// waits for both to end, then judges the atomics and looks at Qt's limit once more.
constexpr int kRounds = 200;
// Both threads' rounds, with room for a sanitizer's build on a loaded two-core machine.
constexpr std::chrono::seconds kReadingLimit{60};
const QSize kPreview(338, 230);

}  // namespace

class TestPictureReaderThreads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoThreadsKeepEveryAnswerAndQtsLimit();
};

void TestPictureReaderThreads::twoThreadsKeepEveryAnswerAndQtsLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    const QString bmp = dir.filePath(QStringLiteral("still.bmp"));
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    QVERIFY(WriteFile(photo, EncodeJpeg(ColourGrid(QSize(640, 480)))));
    QVERIFY(WriteFile(bmp, EncodeBmp(ColourGrid(QSize(320, 240)))));
    QVERIFY(WriteFile(huge, WithClaimedJpegSize(EncodeJpeg(ColourGrid(QSize(16, 16))), 60000, 60000)));
    const int limitBefore = QImageReader::allocationLimit();

    std::atomic<int> wrongAnswers{0};
    std::atomic<bool> limitChanged{false};
    const auto work = [&] {
        for (int round = 0; round < kRounds; ++round) {
            QString mismatch;
            // The || stops at the first wrong answer, so a round adds at most 1: the count is of
            // bad rounds, from 0 to 400.
            if (!ShowsWholeColourGrid(MakeThumbnail(photo), &mismatch) ||
                !ShowsWholeColourGrid(CPictureReader(bmp).Read(kPreview), &mismatch) ||
                !MakeThumbnail(huge).isNull())
                ++wrongAnswers;
            // Looked at while the other thread may be inside a read: a limit raised for one decode
            // and put back afterwards would escape the comparison at the end.
            if (QImageReader::allocationLimit() != limitBefore)
                limitChanged = true;
        }
    };
    QThread* first = QThread::create(work);
    QThread* second = QThread::create(work);
    first->start();
    second->start();
    {
        const CWatchdog watchdog(QStringLiteral("the two reading threads to end"), kReadingLimit);
        first->wait();
        second->wait();
    }
    // Deleting a QThread that still runs ends the program, so both waits must have returned.
    delete first;
    delete second;

    QCOMPARE(wrongAnswers.load(), 0);
    QVERIFY(!limitChanged.load());
    QCOMPARE(QImageReader::allocationLimit(), limitBefore);
}

QTEST_GUILESS_MAIN(TestPictureReaderThreads)
#include "tst_PictureReaderThreads.moc"
