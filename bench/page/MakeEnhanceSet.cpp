// Writes the scan look benchmark's set at build time: photos of A4 documents under a lamp
// (JPEG), what is printed on each, and masks of its bare paper, its stamp and its pen, with
// `manifest.txt`, one photo a line:
//   name part script falloff stamp-hue pen-hue grey
// `part` is "tuning" or "held-out": the held-out photos come from seeds, fonts,
// resolutions, noise and JPEG qualities that tuning never looked at.
// Usage: make-enhance-set OUTPUT-FOLDER
#include "DocumentPhoto.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

using documenttest::DocumentPhoto;
using documenttest::DocumentSpec;
using documenttest::Script;

const double kFalloffs[] = {0.3, 0.6, 0.8};
constexpr int kPagesPerStrength = 2;
constexpr quint32 kHeldOutSeeds = 100000;

struct Part {
    const char* name;
    quint32 firstSeed;
    QString english;
    QString chinese;
    int dpis[2];
    double noise[2];
    int qualities[2];
};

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

bool WriteSet(const QString& folder)
{
    QFile manifest(folder + QStringLiteral("/manifest.txt"));
    if (!manifest.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&manifest);
    for (const Part& part : kParts) {
        quint32 seed = part.firstSeed;
        for (const Script script : {Script::English, Script::Chinese}) {
            for (const double falloff : kFalloffs) {
                for (int i = 0; i < kPagesPerStrength + (falloff > 0.7 ? 1 : 0); ++i, ++seed) {
                    DocumentSpec spec;
                    spec.script = script;
                    spec.seed = seed;
                    spec.falloff = falloff;
                    spec.dpi = part.dpis[i % 2];
                    spec.noise = part.noise[i % 2];
                    spec.jpegQuality = part.qualities[i % 2];
                    spec.family = script == Script::English ? part.english : part.chinese;
                    // The third page at the strongest fall-off is the camera's black and white.
                    spec.grey = i == kPagesPerStrength;
                    const DocumentPhoto photo = documenttest::MakeDocumentPhoto(spec);
                    const QString name =
                        QStringLiteral("%1-%2").arg(QString::fromLatin1(part.name)).arg(seed);
                    const QString base = folder + QLatin1Char('/') + name;
                    QFile jpeg(base + QStringLiteral(".jpg"));
                    QFile text(base + QStringLiteral(".txt"));
                    if (!jpeg.open(QIODevice::WriteOnly) || jpeg.write(photo.jpeg) != photo.jpeg.size() ||
                        !text.open(QIODevice::WriteOnly) || text.write(photo.text.toUtf8()) < 0 ||
                        !photo.paper.save(base + QStringLiteral("-paper.png")) ||
                        !photo.stampCore.save(base + QStringLiteral("-stamp.png")) ||
                        !photo.penCore.save(base + QStringLiteral("-pen.png")))
                        return false;
                    out << name << ' ' << part.name << ' ' << (script == Script::English ? "eng" : "chi_sim")
                        << ' ' << falloff << ' ' << documenttest::HueOf(photo.stampColour) << ' '
                        << documenttest::HueOf(photo.penColour) << ' ' << (spec.grey ? 1 : 0) << '\n';
                }
            }
        }
    }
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
