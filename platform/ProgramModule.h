#pragma once
// Where a module of the program's own lies, for the parts that load theirs on first use:
// beside the build's own programs while they run from the build folder (the tests,
// `make run`), and in the program's private library folder once installed. An installed
// program looks only in the installed place.

#include <QString>

namespace platform {

// `buildPath`: the module's path in the build folder; `fromProgram`: its path relative to
// the installed program's folder.
QString ProgramModulePath(const QString& buildPath, const QString& fromProgram);

}  // namespace platform
