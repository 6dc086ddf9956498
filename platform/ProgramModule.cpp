/*
 * Picks one of two module paths by where the running program's folder lies.
 */
#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {

QString ProgramModulePath(const QString& buildPath, const QString& fromProgram)
{
    const QString programs = QCoreApplication::applicationDirPath();
    const QString build = QDir::cleanPath(QStringLiteral(SCANNER_BUILD_DIR));
    // The added slash keeps /a/build2 from counting as inside /a/build.
    if (programs == build || programs.startsWith(build + QLatin1Char('/')))
        return buildPath;
    return QDir::cleanPath(programs + QLatin1Char('/') + fromProgram);
}

}  // namespace platform
