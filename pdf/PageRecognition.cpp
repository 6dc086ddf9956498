#include "pdf/PageRecognition.h"

#include "ocr/OcrRun.h"
#include "ocr/RecognitionProcess.h"

#include <QFile>

namespace {

constexpr int kPollMilliseconds = 10;
const QString kTsvConfig = QStringLiteral("tsv");
const QString kTsvSuffix = QStringLiteral(".tsv");
const QString kLanguageSwitch = QStringLiteral("-l");

}  // namespace

EPageRecognition RecognizePage(const QString& program, const QString& image, const QString& outputBase,
                               int language, const std::atomic<bool>& stop, QByteArray& tsv)
{
    tsv.clear();
    const QString result = outputBase + kTsvSuffix;
    // The folder is the run's own, but a page's word list must never be an earlier page's.
    QFile::remove(result);
    QStringList arguments{image, outputBase};
    if (const QString name = OcrLanguageName(language); !name.isEmpty())
        arguments << kLanguageSwitch << name;
    arguments << kTsvConfig;

    CRecognitionProcess process(program, arguments, stop);
    if (!process.Start())
        return stop.load() ? EPageRecognition::Stopped : EPageRecognition::ProgramMissing;
    while (!process.WaitForEnd(kPollMilliseconds)) {
    }
    if (stop.load())
        return EPageRecognition::Stopped;
    QFile file(result);
    if (!file.open(QIODevice::ReadOnly))
        return EPageRecognition::NoResult;
    tsv = file.readAll();
    return EPageRecognition::Done;
}
