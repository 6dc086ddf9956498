#pragma once

#include "platform/DialogTemplate.h"

namespace res {

const platform::DialogTemplate& ScannerDialogTemplate();
const platform::DialogTemplate& LanguageDialogTemplate();
const platform::DialogTemplate& VideoDialogTemplate();

}  // namespace res
