// The scan look ("文档增强") on photos of documents under a lamp: the paper white and even
// also in deep shadow, the stamp and the pen in their own hue, a grey picture grey, the
// text read by tesseract almost without fault where the photo as taken is not; and its
// file: a new JPEG beside the untouched picture, numbered on a clash.

#include "DocumentPhoto.h"
#include "PictureFixtures.h"

#include "page/PageEnhancer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using documenttest::DocumentRecipe;
using documenttest::Script;

// In grey levels, used twice: as the widest spread allowed across the paper and as the furthest
// its dark end may lie below 255.
constexpr int kPaperSpreadLimit = 10;
constexpr double kHueLimit = 10.0;
// One wrong character in a hundred: a text of 1000 counted characters may need 10 edits at most,
// while the photo as taken must need at least 20.
constexpr double kErrorRateLimit = 0.01;
// The photo as taken is read far worse: the page is a hard one.
constexpr double kTakenErrorRateAtLeast = 0.02;
// A mark still shows its colour: no grey.
constexpr int kLeastSaturation = 40;
constexpr int kRecognitionDeadlineMs = 240000;

// Fills in what the tests share; each caller then overrides the fields it is about, such as the
// line count or the noise.
DocumentRecipe RecipeOf(Script script, double falloff, quint32 seed)
{
    DocumentRecipe recipe;
    recipe.script = script;
    recipe.falloff = falloff;
    recipe.seed = seed;
    recipe.noise = 6;
    recipe.jpegQuality = 75;
    return recipe;
}

// What tesseract reads in `picture`, the page taken as one block of text.
QString Recognize(const QImage& picture, const QString& language)
{
    // The folder and the picture in it are deleted when this goes out of scope, on the early
    // returns too.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("page.png"));
    if (!picture.save(path))
        return {};
    QProcess tesseract;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Holds tesseract's OpenMP code to one thread. The variable is added to a copy of the system
    // environment, so that the search path and any language data settings still reach the process.
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    tesseract.setProcessEnvironment(environment);
    tesseract.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout"), QStringLiteral("-l"),
                                                  language, QStringLiteral("--psm"), QStringLiteral("6")});
    // This is also false when tesseract can't be started. The empty text returned then counts as
    // every character missing, so the limit on the enhanced picture fails the test.
    if (!tesseract.waitForFinished(kRecognitionDeadlineMs))
        return {};
    return QString::fromUtf8(tesseract.readAllStandardOutput());
}

}  // namespace

// Qt Test runs each slot as a test of its own, and a slot ending in _data first fills the table of
// rows for its namesake. The slots share no members, so their order doesn't matter.
class TestPageEnhancer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paperIsWhiteAndMarksKeepTheirHue_data();
    void paperIsWhiteAndMarksKeepTheirHue();
    void greyPictureStaysGrey();
    void textIsReadAlmostWithoutFault_data();
    void textIsReadAlmostWithoutFault();
    void newFileBesideTheUntouchedPictureNumberedOnAClash();
    void withoutAPictureNothingIsWritten();
    void tinyAndOddSizedPicturesAreDone();
};

void TestPageEnhancer::paperIsWhiteAndMarksKeepTheirHue_data()
{
    // Column names and types must match the QFETCH lines of the test below.
    QTest::addColumn<double>("falloff");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("noise");
    QTest::newRow("lamp losing 0.3, 150 dpi") << 0.3 << 150 << 3.0;
    QTest::newRow("lamp losing 0.8, 150 dpi, noisy") << 0.8 << 150 << 7.0;
    QTest::newRow("lamp losing 0.8, 200 dpi") << 0.8 << 200 << 5.0;
}

void TestPageEnhancer::paperIsWhiteAndMarksKeepTheirHue()
{
    QFETCH(double, falloff);
    QFETCH(int, dpi);
    QFETCH(double, noise);
    DocumentRecipe recipe = RecipeOf(Script::English, falloff, 7);
    recipe.dpi = dpi;
    recipe.noise = noise;
    recipe.lines = 12;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    const QImage look = page::EnhancedPicture(photo.photo);
    QVERIFY(!look.isNull());
    QCOMPARE(look.size(), photo.photo.size());

    // Taking the 1st and 99th percentile instead of the extremes keeps a few noisy pixels from
    // deciding the result.
    const auto [takenLow, takenHigh] = documenttest::GreyQuantilesWhere(photo.photo, photo.paper, 0.01, 0.99);
    // Guards the test itself: the paper in the photo must vary by more than 30 levels, or an
    // enhancer that did nothing could pass.
    QVERIFY2(takenHigh - takenLow > 3 * kPaperSpreadLimit, "the photo's paper is even already");
    const auto [low, high] = documenttest::GreyQuantilesWhere(look, photo.paper, 0.01, 0.99);
    // The darkest paper counted must reach 245, so paper that is even but grey fails as well.
    QVERIFY2(high - low <= kPaperSpreadLimit && low >= 255 - kPaperSpreadLimit,
             qPrintable(QStringLiteral("paper from %1 to %2").arg(low).arg(high)));

    for (const auto& [mask, colour] :
         {std::pair{photo.stampCore, photo.stampColour}, {photo.penCore, photo.penColour}}) {
        const QColor seen = documenttest::MeanColourWhere(look, mask);
        const double error =
            documenttest::HueDistance(documenttest::HueOf(seen), documenttest::HueOf(colour));
        // Saturation is checked along with the hue because the hue of a nearly grey colour says
        // little: a mark that faded could still match by chance.
        QVERIFY2(error <= kHueLimit && seen.hsvSaturation() >= kLeastSaturation,
                 qPrintable(QStringLiteral("%1 came out as %2").arg(colour.name(), seen.name())));
    }
}

void TestPageEnhancer::greyPictureStaysGrey()
{
    DocumentRecipe recipe = RecipeOf(Script::Chinese, 0.6, 3);
    recipe.grey = true;
    recipe.lines = 8;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    // The input has colour channels, so the grey output asked for below has to come from what the
    // pixels show, not from the picture's format.
    QCOMPARE(photo.photo.format(), QImage::Format_RGB32);  // a colour JPEG of a grey picture
    const QImage look = page::EnhancedPicture(photo.photo);
    QCOMPARE(look.format(), QImage::Format_Grayscale8);
    const auto [low, high] = documenttest::GreyQuantilesWhere(look, photo.paper, 0.01, 0.99);
    QVERIFY2(low >= 255 - kPaperSpreadLimit, qPrintable(QString::number(low)));

    // A colour picture comes out in colour: its stamp is no grey.
    recipe.grey = false;
    // Same seed and lines, only the camera changed: this shows that the grey format above isn't
    // simply given to every picture.
    QCOMPARE(page::EnhancedPicture(documenttest::MakeDocumentPhoto(recipe).photo).format(),
             QImage::Format_RGB888);
}

void TestPageEnhancer::textIsReadAlmostWithoutFault_data()
{
    QTest::addColumn<int>("script");
    QTest::addColumn<QString>("language");
    // The script travels as an int, which QFETCH can read without the enum being declared to Qt's
    // meta-type system; the test casts it back.
    QTest::newRow("English") << int(Script::English) << QStringLiteral("eng");
    QTest::newRow("Chinese") << int(Script::Chinese) << QStringLiteral("chi_sim");
}

void TestPageEnhancer::textIsReadAlmostWithoutFault()
{
    QFETCH(int, script);
    QFETCH(QString, language);
    DocumentRecipe recipe = RecipeOf(Script(script), 0.8, 11);
    recipe.lines = 14;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    const double taken = documenttest::CharacterErrorRate(photo.text, Recognize(photo.photo, language));
    // Checked before enhancing, so that a good reading afterwards is owed to the enhancer and not
    // to an easy page.
    QVERIFY2(taken >= kTakenErrorRateAtLeast, qPrintable(QStringLiteral("as taken: %1").arg(taken)));
    const double looked =
        documenttest::CharacterErrorRate(photo.text, Recognize(page::EnhancedPicture(photo.photo), language));
    QVERIFY2(looked <= kErrorRateLimit,
             qPrintable(QStringLiteral("error rate %1 (as taken %2)").arg(looked).arg(taken)));
}

void TestPageEnhancer::newFileBesideTheUntouchedPictureNumberedOnAClash()
{
    QTemporaryDir folder;
    DocumentRecipe recipe = RecipeOf(Script::English, 0.6, 5);
    recipe.dpi = 100;
    recipe.lines = 6;
    const QString picture = folder.filePath(QStringLiteral("letter.JPG"));
    QVERIFY(WriteFile(picture, documenttest::MakeDocumentPhoto(recipe).jpeg));
    const QByteArray original = ReadFileBytes(picture);
    // Only the last suffix is replaced: "a.b" stays whole and ".bmp" becomes ".jpg".
    QCOMPARE(page::EnhancedPictureName(QStringLiteral("/p/a.b.bmp")), QStringLiteral("/p/a.b-增强.jpg"));

    const page::EnhanceOutcome first = page::EnhancePictureFile(picture);
    QCOMPARE(first.result, page::EEnhanceResult::Written);
    QCOMPARE(first.path, folder.filePath(QStringLiteral("letter-增强.jpg")));
    const QImage written(first.path, "JPEG");
    // A file that can't be decoded gives a null image of size 0 x 0, so this also proves that the
    // new file is readable.
    QCOMPARE(written.size(), QImage::fromData(original).size());
    // The first result now holds the plain name, so the same call must number its file and leave
    // the earlier one alone.
    const page::EnhanceOutcome second = page::EnhancePictureFile(picture);
    QCOMPARE(second.path, folder.filePath(QStringLiteral("letter-增强-2.jpg")));
    QCOMPARE(ReadFileBytes(picture), original);
    // The list is sorted by name, where '-' comes before '.', hence the numbered file first.
    // Hidden files are included so that a leftover temporary file would fail the test.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("letter-增强-2.jpg"), QStringLiteral("letter-增强.jpg"),
                          QStringLiteral("letter.JPG")}));
}

// Covers a file that exists but holds no image and a path where there is no file; both must give
// the same result and leave the folder as it was.
void TestPageEnhancer::withoutAPictureNothingIsWritten()
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.jpg"));
    QVERIFY(WriteFile(text, QByteArray("not a picture")));
    QCOMPARE(page::EnhancePictureFile(text).result, page::EEnhanceResult::NoPicture);
    QCOMPARE(page::EnhancePictureFile(folder.filePath(QStringLiteral("gone.jpg"))).result,
             page::EEnhanceResult::NoPicture);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("notes.jpg")});
}

void TestPageEnhancer::tinyAndOddSizedPicturesAreDone()
{
    // Sides of one to three pixels leave no room for scaling down or for neighbourhoods, and 1031
    // x 3 joins a long side to a tiny one. In the 1 x 1 picture the dark pixel replaces the only
    // red one, so that picture is wholly grey.
    for (const QSize size : {QSize(1, 1), QSize(1, 7), QSize(5, 2), QSize(3, 3), QSize(1031, 3)}) {
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(QColor(200, 40, 40));
        picture.setPixelColor(0, 0, QColor(20, 20, 20));
        const QImage look = page::EnhancedPicture(picture);
        QVERIFY2(!look.isNull(), qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        QCOMPARE(look.size(), size);
    }
}

QTEST_MAIN(TestPageEnhancer)
#include "tst_PageEnhancer.moc"
