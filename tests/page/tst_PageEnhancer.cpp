// The scan look ("文档增强") on photos of documents under a lamp: the paper white and even
// also in deep shadow, the stamp and the pen in their own hue, a grey picture grey, the
// text read by tesseract almost without fault where the photo as taken is not; and its
// file: a new JPEG beside the untouched picture, numbered on a clash.

#include "DocumentMasks.h"
#include "DocumentPhoto.h"
#include "PageScene.h"
#include "PictureFixtures.h"

#include "page/PageEnhancer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

namespace {

using documenttest::DocumentRecipe;
using documenttest::Script;

constexpr int kPaperSpreadLimit = 10;
constexpr double kHueLimit = 10.0;
constexpr double kErrorRateLimit = 0.01;
// The photo as taken is read far worse: the page is a hard one.
constexpr double kTakenErrorRateAtLeast = 0.02;
// A mark still shows its colour: no grey.
constexpr int kLeastSaturation = 40;
constexpr int kRecognitionDeadlineMs = 240000;
// A solid area keeps the flat page's colour (relative to its paper): hue in degrees (where
// it has one), HSV saturation, HSL lightness in grey levels.
constexpr double kSolidHueLimit = 10.0;
constexpr double kSolidSaturationLimit = 0.1;
constexpr int kSolidLightnessLimit = 10;
constexpr double kLeastHuedSaturation = 0.08;
// The paper round a seal, from 3 to 8 pixels beyond its edge (its core lies 4 inside it), is
// white and has no colour: no halo.
constexpr int kCoreInset = 4;
constexpr int kHaloNear = 3;
constexpr int kHaloFar = 8;
constexpr int kHaloLeastLightness = 240;
constexpr double kHaloMostSaturation = 0.06;
// The desk's contrast (5th to 95th percentile) is never raised more than this, and
// tesseract finds no more text on it than on the photo's.
constexpr double kDeskContrastLimit = 1.5;
constexpr int kDeskCharactersLimit = 4;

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

int GreySpread(const QImage& picture, const QImage& mask)
{
    const auto [low, high] = documenttest::GreyQuantilesWhere(picture, mask, 0.05, 0.95);
    return std::max(1, high - low);
}

// A page on a desk that fills most of the photo: its dark block and its print stay dark (the
// block is 30 in the photo, the print 70), its paper white and untinted.
constexpr int kBlockDarkest = 80;
constexpr int kPrintDarkest = 110;
constexpr int kDeskPaperLeast = 240;
constexpr int kDeskPaperMostTint = 8;
constexpr QSizeF kDeskPage(420, 594);

// The mean colour of `picture` over `area` of the flat page (in its pixels), mapped by `onto`.
QColor MeanOverPage(const QImage& picture, const QTransform& onto, const QRectF& area)
{
    double sums[3] = {0, 0, 0};
    int count = 0;
    for (double y = area.top(); y < area.bottom(); ++y)
        for (double x = area.left(); x < area.right(); ++x) {
            const QPoint at = onto.map(QPointF(x, y)).toPoint();
            if (!picture.rect().contains(at))
                continue;
            const QColor colour = picture.pixelColor(at);
            sums[0] += colour.red();
            sums[1] += colour.green();
            sums[2] += colour.blue();
            ++count;
        }
    if (count == 0)
        return QColor();
    return QColor(int(sums[0] / count), int(sums[1] / count), int(sums[2] / count));
}

// The darkest grey of `picture` in `area` of the flat page, after the 5 % darkest of it.
int DarkOverPage(const QImage& picture, const QTransform& onto, const QRectF& area)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    std::vector<int> levels;
    for (double y = area.top(); y < area.bottom(); ++y)
        for (double x = area.left(); x < area.right(); ++x) {
            const QPoint at = onto.map(QPointF(x, y)).toPoint();
            if (grey.rect().contains(at))
                levels.push_back(grey.constScanLine(at.y())[at.x()]);
        }
    if (levels.empty())
        return 255;
    const auto fifth = levels.begin() + std::ptrdiff_t(levels.size() / 20);
    std::nth_element(levels.begin(), fifth, levels.end());
    return *fifth;
}

// The mean grey of `picture` where `mask` is set.
double MeanGreyWhere(const QImage& picture, const QImage& mask)
{
    const QColor mean = documenttest::MeanColourWhere(
        picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB888), mask);
    return mean.red();
}

}  // namespace

class TestPageEnhancer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paperIsWhiteAndMarksKeepTheirHue_data();
    void paperIsWhiteAndMarksKeepTheirHue();
    void solidAreasKeepTheirColourAndTone_data();
    void solidAreasKeepTheirColourAndTone();
    void deskBesideThePageIsNotMadeIntoText();
    void pageOnADeskKeepsItsPrintAndPaper_data();
    void pageOnADeskKeepsItsPrintAndPaper();
    void blackPointStaysWithinItsBounds_data();
    void blackPointStaysWithinItsBounds();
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

void TestPageEnhancer::solidAreasKeepTheirColourAndTone_data()
{
    QTest::addColumn<int>("palette");
    QTest::addColumn<int>("script");
    QTest::addColumn<double>("falloff");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("handShadow");
    // Under a hand's shadow, a thin light area (a shaded row, a highlighter's stroke) can
    // lose some of its tone where the shadow's edge runs along it: there only the seal and
    // the photograph are held to the flat page's colour.
    QTest::newRow("red seal, yellow highlighter, blue and grey rows; lamp losing 0.6")
        << 0 << int(Script::English) << 0.6 << 150 << false;
    QTest::newRow("vermilion seal, green highlighter, green and beige rows; lamp losing 0.8")
        << 1 << int(Script::Chinese) << 0.8 << 150 << false;
    QTest::newRow("red seal at 200 dpi, lamp losing 0.3, a hand's shadow")
        << 0 << int(Script::Chinese) << 0.3 << 200 << true;
    QTest::newRow("vermilion seal, lamp losing 0.6, a hand's shadow")
        << 1 << int(Script::English) << 0.6 << 170 << true;
}

// A seal's filled face, a highlighter's stroke, shaded table rows and a photograph on the
// page come out in the flat page's colour: not bleached to a pale tint by dividing them by
// themselves, nor lightened by the stretch that whitens the paper.
void TestPageEnhancer::solidAreasKeepTheirColourAndTone()
{
    QFETCH(int, palette);
    QFETCH(int, script);
    QFETCH(double, falloff);
    QFETCH(int, dpi);
    QFETCH(bool, handShadow);
    DocumentRecipe recipe = RecipeOf(Script(script), falloff, 23 + quint32(palette));
    recipe.solids = true;
    recipe.solidPalette = palette;
    recipe.dpi = dpi;
    recipe.noise = 4;
    recipe.handShadow = handShadow;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    QCOMPARE(photo.solids.size(), 7);
    const QImage look = page::EnhancedPicture(photo.photo);
    QVERIFY(!look.isNull());
    int checked = 0;
    for (const documenttest::SolidArea& area : photo.solids) {
        if (handShadow && area.kind != QStringLiteral("seal") && area.kind != QStringLiteral("photo"))
            continue;
        ++checked;
        const QColor seen = documenttest::MeanColourWhere(look, area.core);
        const double hue =
            area.colour.hsvSaturationF() < kLeastHuedSaturation
                ? 0.0
                : documenttest::HueDistance(documenttest::HueOf(seen), documenttest::HueOf(area.colour));
        const double saturation = qAbs(seen.hsvSaturationF() - area.colour.hsvSaturationF());
        const int lightness = qAbs(seen.lightness() - area.colour.lightness());
        QVERIFY2(
            hue <= kSolidHueLimit && saturation <= kSolidSaturationLimit && lightness <= kSolidLightnessLimit,
            qPrintable(
                QStringLiteral("%1 %2 came out as %3").arg(area.kind, area.colour.name(), seen.name())));
        if (area.kind != QStringLiteral("seal"))
            continue;
        const QImage ring = documenttest::Without(documenttest::Grown(area.core, kCoreInset + kHaloFar),
                                                  documenttest::Grown(area.core, kCoreInset + kHaloNear));
        const QColor halo = documenttest::MeanColourWhere(look, ring);
        QVERIFY2(halo.lightness() >= kHaloLeastLightness && halo.hsvSaturationF() <= kHaloMostSaturation,
                 qPrintable(QStringLiteral("round the seal: %1").arg(halo.name())));
    }
    QVERIFY(checked >= 3);
    // The paper around them is as white as ever.
    const auto [low, high] = documenttest::GreyQuantilesWhere(look, photo.paper, 0.01, 0.99);
    QVERIFY2(low >= 255 - kPaperSpreadLimit,
             qPrintable(QStringLiteral("paper from %1 to %2").arg(low).arg(high)));
}

// A page photographed with the desk beside it and not straightened first: the desk's grain
// is not divided into dark bands on white that tesseract reads as lines of letters.
void TestPageEnhancer::deskBesideThePageIsNotMadeIntoText()
{
    DocumentRecipe recipe = RecipeOf(Script::English, 0.6, 31);
    recipe.deskBand = 0.08;
    recipe.lines = 10;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    const QImage look = page::EnhancedPicture(photo.photo);
    QVERIFY(!look.isNull());
    const double contrast = double(GreySpread(look, photo.desk)) / GreySpread(photo.photo, photo.desk);
    QVERIFY2(contrast <= kDeskContrastLimit,
             qPrintable(QStringLiteral("desk contrast raised %1 times").arg(contrast)));
    // Tesseract reads a few letters into wood grain as photographed; never more in the look.
    const QRect band(photo.flat.width(), 0, look.width() - photo.flat.width(), photo.flat.height());
    const int taken =
        int(documenttest::CountedCharacters(Recognize(photo.photo.copy(band), QStringLiteral("eng"))).size());
    const QString read = documenttest::CountedCharacters(Recognize(look.copy(band), QStringLiteral("eng")));
    QVERIFY2(
        read.size() <= std::max(taken, kDeskCharactersLimit),
        qPrintable(QStringLiteral("read on the desk: %1 (as taken, %2 characters)").arg(read).arg(taken)));
    // The page itself is still made white.
    const auto [low, high] = documenttest::GreyQuantilesWhere(look, photo.paper, 0.01, 0.99);
    QVERIFY2(low >= 255 - kPaperSpreadLimit, qPrintable(QString::number(low)));
}

void TestPageEnhancer::pageOnADeskKeepsItsPrintAndPaper_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("desk");
    QTest::addColumn<double>("scale");
    QTest::addColumn<double>("degrees");
    // The desk covers most of the photo, its closed level even: the brighter half of the
    // picture is the desk's, and the paper is no coloured area in the desk's tint.
    QTest::newRow("dark desk, a small portrait photo")
        << QSize(480, 640) << int(pagetest::DeskKind::Dark) << 0.7 << -6.0;
    QTest::newRow("plain desk, a camera's 640 x 480 still")
        << QSize(640, 480) << int(pagetest::DeskKind::Plain) << 0.5 << 5.0;
    QTest::newRow("wooden desk, a camera's 640 x 480 still")
        << QSize(640, 480) << int(pagetest::DeskKind::Wood) << 0.5 << -4.0;
    // The page an eighth of the frame: the paper is less than a tenth of it.
    QTest::newRow("wooden desk, a small page in a 640 x 480 still")
        << QSize(640, 480) << int(pagetest::DeskKind::Wood) << 0.4 << 7.0;
    QTest::newRow("dark desk, 1600 px") << QSize(1200, 1600) << int(pagetest::DeskKind::Dark) << 1.9 << 3.0;
}

// A page photographed on a desk that fills more of the photo than the page does, as it
// is taken before 拉直裁切: the page's paper is the paper, not the desk.
void TestPageEnhancer::pageOnADeskKeepsItsPrintAndPaper()
{
    QFETCH(QSize, size);
    QFETCH(int, desk);
    QFETCH(double, scale);
    QFETCH(double, degrees);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    const pagetest::Quad corners = pagetest::PlacedPage(kDeskPage, centre, scale, degrees);
    const QImage photo = pagetest::PhotoOfPage(pagetest::Desk(size, pagetest::DeskKind(desk)),
                                               pagetest::FlatPage(kDeskPage.toSize()), corners);
    const QImage look = page::EnhancedPicture(QImage::fromData(EncodeJpeg(photo)));
    QVERIFY(!look.isNull());
    QTransform onto;
    const QPolygonF flat({QPointF(0, 0), QPointF(kDeskPage.width(), 0),
                          QPointF(kDeskPage.width(), kDeskPage.height()), QPointF(0, kDeskPage.height())});
    QVERIFY(QTransform::quadToQuad(flat, QPolygonF({corners[0], corners[1], corners[2], corners[3]}), onto));
    const QRectF block = pagetest::DarkBlockShare();
    const auto onPage = [](const QRectF& share) {
        return QRectF(share.x() * kDeskPage.width(), share.y() * kDeskPage.height(),
                      share.width() * kDeskPage.width(), share.height() * kDeskPage.height());
    };
    // Inside the block, the print's lines, the paper across from the block.
    const QColor blockSeen = MeanOverPage(look, onto, onPage(block.adjusted(0.03, 0.03, -0.03, -0.03)));
    const int print = DarkOverPage(look, onto, onPage(QRectF(0.15, 0.26, 0.5, 0.28)));
    const QColor paper = MeanOverPage(look, onto, onPage(QRectF(0.6, 0.09, 0.3, 0.1)));
    const int tint = std::max({paper.red(), paper.green(), paper.blue()}) -
                     std::min({paper.red(), paper.green(), paper.blue()});
    QVERIFY2(blockSeen.lightness() <= kBlockDarkest && print <= kPrintDarkest &&
                 paper.lightness() >= kDeskPaperLeast && tint <= kDeskPaperMostTint,
             qPrintable(QStringLiteral("the block %1, the print %2, the paper %3")
                            .arg(blockSeen.name())
                            .arg(print)
                            .arg(paper.name())));
}

void TestPageEnhancer::blackPointStaysWithinItsBounds_data()
{
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("highestTop");
    QTest::addColumn<double>("pointSize");
    // A light pencil's strokes are darkened, but the black point stops short of their own
    // level: they keep a tone rather than turning into blots of black.
    QTest::newRow("light pencil") << QColor(100, 100, 104) << 15.0 << 110.0 << 255.0 << 14.0;
    // Very dark ink in large print, where the strokes' cores outnumber their edges: solid
    // black, its noise and all, since the black point sits above the ink's own level (at
    // the ink's level, the noise above it would show as grey specks).
    QTest::newRow("very dark ink") << QColor(0, 0, 0) << 0.0 << 1.0 << 1.0 << 40.0;
}

// The black point is the ink's level within fixed bounds: neither a light pencil page nor a
// very dark ink page moves it past them.
void TestPageEnhancer::blackPointStaysWithinItsBounds()
{
    QFETCH(QColor, ink);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, highestTop);
    QFETCH(double, pointSize);
    DocumentRecipe recipe = RecipeOf(Script::Chinese, 0.3, 41);
    recipe.ink = ink;
    recipe.dpi = 200;
    recipe.pointSize = pointSize;
    recipe.lines = 10;
    recipe.stamp = false;
    recipe.pen = false;
    recipe.handShadow = false;
    const documenttest::DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
    const QImage look = page::EnhancedPicture(photo.photo);
    QVERIFY(!look.isNull());
    const double mean = MeanGreyWhere(look, photo.textCore);
    const auto [bottom, top] = documenttest::GreyQuantilesWhere(look, photo.textCore, 0.01, 0.99);
    QVERIFY2(mean >= lowest && mean <= highest && top <= highestTop,
             qPrintable(QStringLiteral("the ink's core: mean %1, 99th percentile %2 (in the photo %3)")
                            .arg(mean)
                            .arg(top)
                            .arg(MeanGreyWhere(photo.photo, photo.textCore))));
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
