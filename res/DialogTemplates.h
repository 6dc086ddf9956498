#pragma once

#include "platform/DialogTemplate.h"

namespace res {

const platform::DialogTemplate& ScannerDialogTemplate();

}  // namespace res
