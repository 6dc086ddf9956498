// A recognition run of the PDF export that ends before its last page is done (the program
// gives up after the first page, or is killed while it writes the last page's words): no
// PDF is written as if it were whole, and nothing is left at the target.

#include "PictureFixtures.h"

#include "pdf/PdfExport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the recognition program (LIST OUTPUTBASE [-l LANGUAGE] tsv): tells the
// pages it begins as the real one does, writes the word list of the first page and then
// `end`s.
QByteArray CutShortProgram(const QByteArray& end)
{
    return "#!/bin/sh\n"
           "printf 'Page 1 : image-0\\n' >&2\n"
           "t=$(printf '\\t')\n"
           "{\n"
           "  echo \"level${t}page_num${t}block_num${t}par_num${t}line_num${t}word_num${t}left${t}top${t}"
           "width${t}height${t}conf${t}text\"\n"
           "  echo \"1${t}1${t}0${t}0${t}0${t}0${t}0${t}0${t}64${t}64${t}-1${t}\"\n"
           "  echo \"5${t}1${t}1${t}1${t}1${t}1${t}4${t}4${t}20${t}10${t}96${t}first\"\n"
           "} > \"$2.tsv\"\n"
           "printf 'Page 2 : image-1\\n' >&2\n" +
           end + "\n";
}

}  // namespace

class TestPdfExportCutShort : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runThatEndsBeforeTheLastPageWritesNoPdf_data();
    void runThatEndsBeforeTheLastPageWritesNoPdf();
};

void TestPdfExportCutShort::runThatEndsBeforeTheLastPageWritesNoPdf_data()
{
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("gives up after the first page") << QByteArray("exit 0");
    QTest::newRow("fails after the first page") << QByteArray("exit 1");
    // The last page begun, its page row and a word written: then the program is killed.
    QTest::newRow("killed while it writes the last page") << QByteArray(
        "echo \"1${t}2${t}0${t}0${t}0${t}0${t}0${t}0${t}64${t}64${t}-1${t}\" >> \"$2.tsv\"\n"
        "echo \"5${t}2${t}1${t}1${t}1${t}1${t}4${t}4${t}20${t}10${t}96${t}sec\" >> \"$2.tsv\"\n"
        "kill -9 $$");
}

void TestPdfExportCutShort::runThatEndsBeforeTheLastPageWritesNoPdf()
{
    QFETCH(QByteArray, end);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("recognizer"));
    QVERIFY(WriteFile(program, CutShortProgram(end)));
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    CPdfExportRequest request;
    request.program = program;
    // One core: one run reads both pages, as the stand-in expects.
    request.cores = 1;
    for (int i = 0; i < 2; ++i) {
        request.pictures << folder.filePath(QStringLiteral("%1.jpg").arg(i));
        QVERIFY(WriteFile(request.pictures.last(), NoisyJpeg(QSize(64, 64))));
    }
    request.target = folder.filePath(QStringLiteral("out.pdf"));
    const std::atomic<bool> stop{false};
    const CPdfExportResult result = ExportSearchablePdf(request, stop, {});
    QCOMPARE(result.status, EPdfExportStatus::ProgramFailed);
    QVERIFY(!QFile::exists(request.target));
}

QTEST_GUILESS_MAIN(TestPdfExportCutShort)
#include "tst_PdfExportCutShort.moc"
