// Telling a complete JPEG from one cut short, however its bytes arrive.

#include "PictureFixtures.h"

#include "library/JpegCompleteness.h"

#include <QBuffer>
#include <QProcess>
#include <QtTest>

#include <algorithm>

namespace {

// Feeds whole, padded and cut JPEG byte strings to CJpegEndFinder and checks whether it reports
// the picture's end. The data function builds its rows from a few encoded pictures, and the test
// feeds each row in several chunk sizes, so an answer that depends on where a chunk ends fails.
// One picture comes from running cjpeg; the deadline here limits the wait for its start and,
// separately, the wait for its finish.
constexpr int kEncoderDeadlineMilliseconds = 10000;

// The picture as cjpeg writes it with a restart marker after every row of MCUs, as many
// cameras write their photos; null when cjpeg can't be run.
QByteArray WithRestartMarkers(const QImage& image)
{
    QByteArray ppm;
    QBuffer buffer(&ppm);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PPM");
    QProcess cjpeg;
    cjpeg.start(QStringLiteral("cjpeg"), {QStringLiteral("-restart"), QStringLiteral("1")});
    if (!cjpeg.waitForStarted(kEncoderDeadlineMilliseconds))
        return {};
    cjpeg.write(ppm);
    cjpeg.closeWriteChannel();
    if (!cjpeg.waitForFinished(kEncoderDeadlineMilliseconds) || cjpeg.exitCode() != 0)
        return {};
    return cjpeg.readAllStandardOutput();
}

}  // namespace

class TestJpegCompleteness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sameAnswerForAnySplitOfTheBytes_data();
    void sameAnswerForAnySplitOfTheBytes();
};

void TestJpegCompleteness::sameAnswerForAnySplitOfTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("complete");
    const QByteArray jpeg = NoisyJpeg(QSize(96, 64));
    const QByteArray progressive = EncodeJpeg(ColourGrid(QSize(96, 64)), true);
    const QByteArray withPreview = WithEmbeddedPreview(jpeg, NoisyJpeg(QSize(32, 24)));
    const QByteArray restarts = WithRestartMarkers(QImage::fromData(jpeg));
    QVERIFY2(!restarts.isEmpty(), "cjpeg could not write the picture with restart markers");
    // Encoded data stores a byte FF as FF 00, so FF D0 there is a marker. Restart markers count up
    // from D0, and 64 pixel rows make several rows of MCUs, so a first one is expected.
    const qsizetype firstRestart = restarts.indexOf(QByteArray("\xFF\xD0", 2));
    QVERIFY2(firstRestart > 0, "cjpeg wrote no restart marker");

    QTest::newRow("baseline") << jpeg << true;
    QTest::newRow("progressive, several scans") << progressive << true;
    QTest::newRow("with a preview") << withPreview << true;
    QTest::newRow("with data after the end") << jpeg + withPreview << true;
    // The cut drops FF D9 and the new tail is FF FF FF D9: two fill bytes, which the format allows
    // before a marker, then the marker itself.
    QTest::newRow("with fill bytes before the end marker")
        << jpeg.left(jpeg.size() - 2) + QByteArray(3, '\xFF') + QByteArray("\xD9", 1) << true;
    QTest::newRow("with restart markers") << restarts << true;
    QTest::newRow("cut in the data") << jpeg.left(jpeg.size() * 2 / 3) << false;
    QTest::newRow("cut just past a restart marker") << restarts.left(firstRestart + 2) << false;
    QTest::newRow("cut before the end marker") << jpeg.left(jpeg.size() - 2) << false;
    // FF DA starts a scan. Cutting at the last one leaves whole scans before it but no end marker.
    QTest::newRow("cut between scans") << progressive.left(progressive.lastIndexOf("\xFF\xDA")) << false;
    QTest::newRow("cut with only the preview complete")
        << withPreview.left(withPreview.size() - 200) << false;
    QTest::newRow("not starting with a start marker") << QByteArray("\xFF\xD9", 2) << false;
}

void TestJpegCompleteness::sameAnswerForAnySplitOfTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, complete);

    // One byte at a time parts every marker between FF and its code; 7 and 256 put the breaks
    // elsewhere.
    for (const qsizetype chunkSize : {bytes.size(), qsizetype(1), qsizetype(7), qsizetype(256)}) {
        // The finder carries its state from one Feed() to the next, so each chunk size needs a
        // fresh one.
        CJpegEndFinder finder;
        for (qsizetype at = 0; at < bytes.size(); at += chunkSize)
            finder.Feed(bytes.constData() + at, std::min(chunkSize, bytes.size() - at));
        QVERIFY2(finder.FoundEnd() == complete,
                 qPrintable(QStringLiteral("fed %1 bytes at a time").arg(chunkSize)));
    }
}

QTEST_GUILESS_MAIN(TestJpegCompleteness)
#include "tst_JpegCompleteness.moc"
