// The recognition core without windows: the run's command line and result path, the
// black-and-white image, reading the result file and copying it.

#include "FullDisk.h"
#include "PictureFixtures.h"

#include "ocr/OcrRun.h"
#include "ocr/RecognitionImage.h"
#include "ocr/ResultFileCopy.h"
#include "ocr/ResultFileStamp.h"
#include "ocr/Utf8TextFile.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Left half grey 100, right half grey 200, with a band of 128 and one of 129 between:
// the threshold lies between those two.
QImage GreySteps()
{
    QImage image(160, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x)
            row[x] = x < 60 ? 100 : x < 80 ? 128 : x < 100 ? 129 : 200;
    }
    return image;
}

}  // namespace

class TestOcrCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsTheRunForEachLanguage_data();
    void buildsTheRunForEachLanguage();
    void outputBaseDropsTheLastFourCharacters_data();
    void outputBaseDropsTheLastFourCharacters();

    void makesABlackAndWhiteJpeg_data();
    void makesABlackAndWhiteJpeg();
    void neverLeavesAnEarlierImage_data();
    void neverLeavesAnEarlierImage();

    void readsResultFiles_data();
    void readsResultFiles();
    void readsAFiveMegabyteResult();
    void missingResultFileFails();

    void stampTellsARewrittenResult();

    void copiesTheResultByteForByte_data();
    void copiesTheResultByteForByte();
    void failedCopyLeavesTheTargetAsItWas_data();
    void failedCopyLeavesTheTargetAsItWas();

private:
    QTemporaryDir m_dir;
};

void TestOcrCore::buildsTheRunForEachLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("Simplified Chinese") << int(kSimplifiedChinese) << QStringLiteral(" -l chi_sim")
                                        << QStringList{QStringLiteral("-l"), QStringLiteral("chi_sim")};
    QTest::newRow("Traditional Chinese") << int(kTraditionalChinese) << QStringLiteral(" -l chi_tra")
                                         << QStringList{QStringLiteral("-l"), QStringLiteral("chi_tra")};
    QTest::newRow("English") << int(kEnglish) << QString() << QStringList();
}

void TestOcrCore::buildsTheRunForEachLanguage()
{
    QFETCH(int, language);
    QFETCH(QString, option);
    QFETCH(QStringList, extra);
    const QString temp = QStringLiteral("/home/u/Kelvora数码扫描仪/temp.jpg");
    const QString picture = QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011.jpg");
    const QString work = QStringLiteral("/tmp/digital-scanner-recognition-a1b2c3/result");
    const COcrRun run = BuildOcrRun(picture, temp, work, language);
    const QString base = QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011");
    QCOMPARE(run.picture, picture);
    QCOMPARE(run.parameters, u'"' + temp + QStringLiteral("\" \"") + work + u'"' + option);
    QCOMPARE(run.resultPath, base + QStringLiteral(".txt"));
    QCOMPARE(run.programResultPath, work + QStringLiteral(".txt"));
    QCOMPARE(run.arguments, QStringList({temp, work}) + extra);
}

void TestOcrCore::outputBaseDropsTheLastFourCharacters_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("base");
    QTest::newRow(".jpg") << QStringLiteral("/p/a.jpg") << QStringLiteral("/p/a");
    QTest::newRow(".jpeg") << QStringLiteral("/p/photo.jpeg") << QStringLiteral("/p/photo.");
    QTest::newRow(".BMP") << QStringLiteral("/p/扫描.BMP") << QStringLiteral("/p/扫描");
    QTest::newRow("no extension") << QStringLiteral("/p/picture") << QStringLiteral("/p/pic");
    QTest::newRow("shorter than four") << QStringLiteral("a.b") << QString();
}

void TestOcrCore::outputBaseDropsTheLastFourCharacters()
{
    QFETCH(QString, picture);
    QFETCH(QString, base);
    QCOMPARE(OcrOutputBase(picture), base);
    const COcrRun run = BuildOcrRun(picture, QStringLiteral("/t.jpg"), QStringLiteral("/w/result"), kEnglish);
    QCOMPARE(run.resultPath, base + QStringLiteral(".txt"));
}

void TestOcrCore::makesABlackAndWhiteJpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QImage steps = GreySteps();
    QTest::newRow("colour JPEG") << QStringLiteral("steps.jpg")
                                 << EncodeJpeg(steps.convertToFormat(QImage::Format_RGB32));
    QTest::newRow("BMP") << QStringLiteral("steps.bmp")
                         << EncodeBmp(steps.convertToFormat(QImage::Format_RGB32));
    QTest::newRow("JPEG named .txt") << QStringLiteral("steps.txt")
                                     << EncodeJpeg(steps.convertToFormat(QImage::Format_RGB32));
}

void TestOcrCore::makesABlackAndWhiteJpeg()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString picture = m_dir.filePath(name);
    QVERIFY(WriteFile(picture, bytes));
    const QString temp = m_dir.filePath(QStringLiteral("临时 temp.jpg"));

    QCOMPARE(MakeRecognitionImage(picture, temp), RecognitionImageResult::Written);
    QImageReader reader(temp);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    QCOMPARE(written.size(), QSize(160, 40));
    QVERIFY(written.isGrayscale());
    // Sampled away from the edges, where JPEG's blocks blur black into white.
    const int y = 20;
    for (const int x : {10, 50, 70})
        QVERIFY2(qGray(written.pixel(x, y)) < 30, qPrintable(QString::number(x)));
    for (const int x : {90, 120, 150})
        QVERIFY2(qGray(written.pixel(x, y)) > 225, qPrintable(QString::number(x)));
}

void TestOcrCore::neverLeavesAnEarlierImage_data()
{
    QTest::addColumn<QString>("picture");  // written as "not a picture" unless missing
    QTest::addColumn<bool>("tempFolderMissing");
    QTest::addColumn<int>("result");
    QTest::newRow("text named .jpg") << QStringLiteral("text.jpg") << false
                                     << int(RecognitionImageResult::PictureUnreadable);
    QTest::newRow("no such picture") << QStringLiteral("missing.jpg") << false
                                     << int(RecognitionImageResult::PictureUnreadable);
    QTest::newRow("image can't be written") << QString() << true << int(RecognitionImageResult::NotWritten);
}

void TestOcrCore::neverLeavesAnEarlierImage()
{
    QFETCH(QString, picture);
    QFETCH(bool, tempFolderMissing);
    QFETCH(int, result);
    QTemporaryDir dir;
    QString source;
    if (picture.isEmpty()) {
        source = dir.filePath(QStringLiteral("good.jpg"));
        QVERIFY(WriteFile(source, EncodeJpeg(GreySteps().convertToFormat(QImage::Format_RGB32))));
    } else {
        source = dir.filePath(picture);
        if (!picture.startsWith(QLatin1String("missing")))
            QVERIFY(WriteFile(source, "not a picture\n"));
    }
    // An earlier run's image: where the folder is to be missing, a file stands in its place.
    QString temp = dir.filePath(QStringLiteral("temp.jpg"));
    QVERIFY(WriteFile(temp, EncodeJpeg(GreySteps())));
    if (tempFolderMissing)
        temp = dir.filePath(QStringLiteral("gone/temp.jpg"));

    QCOMPARE(int(MakeRecognitionImage(source, temp)), result);
    QVERIFY(!QFile::exists(temp));
    if (!tempFolderMissing)
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("temp.jpg"))));
}

void TestOcrCore::readsResultFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray words = QStringLiteral("数码扫描仪\r\nline two\n").toUtf8();
    QTest::newRow("with byte-order mark") << mark + words << QString::fromUtf8(words);
    QTest::newRow("without byte-order mark") << words << QString::fromUtf8(words);
    QTest::newRow("mark only") << mark << QString();
    QTest::newRow("two marks: the second stays") << mark + mark + "x" << QStringLiteral("\uFEFFx");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("mark in the middle stays") << QByteArray("a") + mark + "b" << QStringLiteral("a\uFEFFb");
    QTest::newRow("invalid UTF-8") << QByteArray("ok \xFF\xFE end \xC3")
                                   << QStringLiteral("ok \uFFFD\uFFFD end \uFFFD");
    QTest::newRow("cut at a NUL") << QByteArray("before\0after", 12) << QStringLiteral("before");
    QTest::newRow("characters outside the BMP") << QStringLiteral("𠀀𪚥").toUtf8() << QStringLiteral("𠀀𪚥");
}

void TestOcrCore::readsResultFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString path = m_dir.filePath(QStringLiteral("result.txt"));
    QVERIFY(WriteFile(path, bytes));
    QString read = QStringLiteral("left over");
    QVERIFY(ReadUtf8TextFile(path, read));
    QCOMPARE(read, text);
}

void TestOcrCore::readsAFiveMegabyteResult()
{
    const QByteArray line = QStringLiteral("第%1行 recognised text of a long page\n").toUtf8();
    QByteArray bytes("\xEF\xBB\xBF");
    for (int i = 0; bytes.size() < 5 * 1024 * 1024; ++i)
        bytes += QString::fromUtf8(line).arg(i).toUtf8();
    const QString path = m_dir.filePath(QStringLiteral("long.txt"));
    QVERIFY(WriteFile(path, bytes));
    QString read;
    QVERIFY(ReadUtf8TextFile(path, read));
    QCOMPARE(read, QString::fromUtf8(bytes.mid(3)));
}

void TestOcrCore::missingResultFileFails()
{
    QString read = QStringLiteral("left over");
    QVERIFY(!ReadUtf8TextFile(m_dir.filePath(QStringLiteral("none.txt")), read));
    QVERIFY(read.isEmpty());
    QVERIFY(!ReadUtf8TextFile(m_dir.path(), read));  // a folder
}

void TestOcrCore::stampTellsARewrittenResult()
{
    const QString path = m_dir.filePath(QStringLiteral("stamped.txt"));
    const CResultFileStamp missing = CResultFileStamp::Of(path);
    QCOMPARE(CResultFileStamp::Of(path), missing);
    QVERIFY(WriteFile(path, "same words"));
    const CResultFileStamp first = CResultFileStamp::Of(path);
    QVERIFY(first != missing);
    QCOMPARE(CResultFileStamp::Of(path), first);
    // The same words again, as a program that reads the same page writes them.
    QTest::qWait(20);
    QVERIFY(WriteFile(path, "same words"));
    QVERIFY(CResultFileStamp::Of(path) != first);
}

void TestOcrCore::copiesTheResultByteForByte_data()
{
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("with mark, new file") << QByteArray("\xEF\xBB\xBF识别\r\n\xFF") << false;
    QTest::newRow("over a longer file") << QByteArray("short") << true;
    QByteArray large(300 * 1024, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    QTest::newRow("larger than a chunk") << large << true;
}

void TestOcrCore::copiesTheResultByteForByte()
{
    QFETCH(QByteArray, result);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("photo.txt"));
    const QString to = dir.filePath(QStringLiteral("另存 为.txt"));
    QVERIFY(WriteFile(from, result));
    if (targetExists)
        QVERIFY(WriteFile(to, QByteArray(400 * 1024, 'x')));
    QVERIFY(CopyResultFile(from, to));
    QCOMPARE(ReadAll(to), result);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no temporary file left
}

void TestOcrCore::failedCopyLeavesTheTargetAsItWas_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("result file missing") << QStringLiteral("missing");
    QTest::newRow("folder not writable") << QStringLiteral("read-only folder");
    // Small enough to sit in the file's write buffer until the copy is committed.
    QTest::newRow("disk full part way") << QStringLiteral("full disk");
}

void TestOcrCore::failedCopyLeavesTheTargetAsItWas()
{
    QFETCH(QString, cause);
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("photo.txt"));
    const QString to = dir.filePath(QStringLiteral("saved/kept.txt"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("saved")));
    QVERIFY(WriteFile(to, "kept"));
    if (cause != QLatin1String("missing"))
        QVERIFY(WriteFile(from, QByteArray(10 * 1024, 'n')));
    if (cause == QLatin1String("read-only folder"))
        QFile::setPermissions(dir.filePath(QStringLiteral("saved")), QFile::ReadOwner | QFile::ExeOwner);
    bool copied = false;
    {
        std::optional<CScopedFullDisk> full;
        if (cause == QLatin1String("full disk"))
            full.emplace(4 * 1024);
        copied = CopyResultFile(from, to);
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("saved")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (cause == QLatin1String("read-only folder") && copied)
        QSKIP("running as root: the folder can be written whatever its permissions");
    QVERIFY(!copied);
    QCOMPARE(ReadAll(to), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestOcrCore)
#include "tst_OcrCore.moc"
