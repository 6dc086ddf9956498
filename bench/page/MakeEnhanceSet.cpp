// Writes the scan look benchmark's set at build time: photos of A4 documents under a lamp
// (JPEG), what is printed on each, and masks of its bare paper, its stamp and its pen, with
// `manifest.txt`, one photo a line:
//   name part script falloff stamp-hue pen-hue grey
// `part` is "tuning" or "held-out": the held-out photos come from seeds, fonts,
// resolutions, noise and JPEG qualities that tuning never looked at. The parts
// "tuning-solids" and "held-out-solids" hold pages with solid colour areas (in other colours
// in the held-out part), half of them with the desk beside the page: for each, `-solids.txt`
// lists the areas (kind, then the flat page's colour relative to its paper) whose cores are
// `-solid-N.png`, and `-desk.png` is where the desk shows.
// Usage: make-enhance-set OUTPUT-FOLDER
#include "DocumentPhoto.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

using documenttest::DocumentPhoto;
using documenttest::DocumentRecipe;
using documenttest::Script;

const double kFalloffs[] = {0.3, 0.6, 0.8};
constexpr int kPagesPerStrength = 2;
constexpr quint32 kHeldOutSeeds = 100000;
constexpr quint32 kSolidSeeds = 200000;
constexpr double kDeskBand = 0.07;

struct Part {
    const char* name;
    quint32 firstSeed;
    QString english;
    QString chinese;
    int dpis[2];
    double noise[2];
    int qualities[2];
};

bool WriteSolids(const DocumentPhoto& photo, const QString& base)
{
    QFile list(base + QStringLiteral("-solids.txt"));
    if (!list.open(QIODevice::WriteOnly) || !photo.desk.save(base + QStringLiteral("-desk.png")))
        return false;
    QTextStream out(&list);
    for (qsizetype i = 0; i < photo.solids.size(); ++i) {
        const documenttest::SolidArea& area = photo.solids[i];
        if (!area.core.save(base + QStringLiteral("-solid-%1.png").arg(i)))
            return false;
        out << QString(area.kind).replace(QLatin1Char(' '), QLatin1Char('-')) << ' ' << area.colour.red()
            << ' ' << area.colour.green() << ' ' << area.colour.blue() << '\n';
    }
    out.flush();
    return out.status() == QTextStream::Ok;
}

const Part kParts[] = {
    {"tuning",
     1,
     QStringLiteral("DejaVu Sans"),
     QStringLiteral("Noto Sans CJK SC"),
     {150, 170},
     {2.0, 5.0},
     {75, 78}},
    {"held-out",
     kHeldOutSeeds,
     QStringLiteral("DejaVu Serif"),
     QStringLiteral("Noto Serif CJK SC"),
     {160, 200},
     {3.0, 7.0},
     {76, 80}},
};

// Writes one part's photos and their lines of the manifest; with `solids`, the pages with
// solid colour areas, from seeds of their own.
bool WritePart(const Part& part, bool solids, const QString& folder, QTextStream& out)
{
    quint32 seed = part.firstSeed;
    const QString partName =
        QString::fromLatin1(part.name) + (solids ? QStringLiteral("-solids") : QString());
    for (const Script script : {Script::English, Script::Chinese}) {
        for (const double falloff : kFalloffs) {
            for (int i = 0; i < kPagesPerStrength + (falloff > 0.7 ? 1 : 0); ++i, ++seed) {
                // The third page at the strongest fall-off is the camera's black and white.
                const bool grey = i == kPagesPerStrength;
                if (solids && grey)
                    continue;
                DocumentRecipe recipe;
                recipe.script = script;
                recipe.seed = seed + (solids ? kSolidSeeds : 0);
                recipe.falloff = falloff;
                recipe.dpi = part.dpis[i % 2];
                recipe.noise = part.noise[i % 2];
                recipe.jpegQuality = part.qualities[i % 2];
                recipe.family = script == Script::English ? part.english : part.chinese;
                recipe.grey = grey;
                recipe.solids = solids;
                recipe.solidPalette = int(&part - kParts);
                recipe.deskBand = solids && i % 2 ? kDeskBand : 0.0;
                const DocumentPhoto photo = documenttest::MakeDocumentPhoto(recipe);
                const QString name = QStringLiteral("%1-%2").arg(partName).arg(recipe.seed);
                const QString base = folder + QLatin1Char('/') + name;
                QFile jpeg(base + QStringLiteral(".jpg"));
                QFile text(base + QStringLiteral(".txt"));
                if (!jpeg.open(QIODevice::WriteOnly) || jpeg.write(photo.jpeg) != photo.jpeg.size() ||
                    !text.open(QIODevice::WriteOnly) || text.write(photo.text.toUtf8()) < 0 ||
                    !photo.paper.save(base + QStringLiteral("-paper.png")) ||
                    !photo.stampCore.save(base + QStringLiteral("-stamp.png")) ||
                    !photo.penCore.save(base + QStringLiteral("-pen.png")) ||
                    (solids && !WriteSolids(photo, base)))
                    return false;
                out << name << ' ' << partName << ' ' << (script == Script::English ? "eng" : "chi_sim")
                    << ' ' << falloff << ' ' << documenttest::HueOf(photo.stampColour) << ' '
                    << documenttest::HueOf(photo.penColour) << ' ' << (recipe.grey ? 1 : 0) << '\n';
            }
        }
    }
    return true;
}

bool WriteSet(const QString& folder)
{
    QFile manifest(folder + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&manifest);
    for (const bool solids : {false, true})
        for (const Part& part : kParts)
            if (!WritePart(part, solids, folder, out))
                return false;
    out.flush();
    return out.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char** argv)
{
    // Fonts need a GUI application; no window is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-enhance-set OUTPUT-FOLDER\n");
        return 2;
    }
    if (!WriteSet(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "make-enhance-set: cannot write the set\n");
        return 1;
    }
    return 0;
}
