#include "ocr/RecognitionWorkFolder.h"

#include "ocr/OcrRun.h"

#include <QDir>

namespace {

const QString kTemplate = QStringLiteral("digital-scanner-recognition-XXXXXX");
const QString kOutputName = QStringLiteral("/result");

}  // namespace

CRecognitionWorkFolder::CRecognitionWorkFolder() : m_folder(QDir::temp().filePath(kTemplate)) {}

QString CRecognitionWorkFolder::OutputBase() const
{
    return m_folder.path() + kOutputName;
}

QString CRecognitionWorkFolder::ResultPath() const
{
    return OcrResultPathOf(OutputBase());
}
