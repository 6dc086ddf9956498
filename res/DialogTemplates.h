/*
 * Hands out the program's dialog and menu descriptions as shared constant objects; the lookups by
 * number return their addresses, so each must outlive the call.
 */
#pragma once

#include "MenuTemplate.h"
#include "platform/DialogTemplate.h"

namespace res {

const platform::DialogTemplate& ScannerDialogTemplate();
const platform::DialogTemplate& LanguageDialogTemplate();
const platform::DialogTemplate& VideoDialogTemplate();
const platform::DialogTemplate& AboutDialogTemplate();

const MenuTemplate& FileMenuTemplate();
const MenuTemplate& ImageMenuTemplate();
const MenuTemplate& EditMenuTemplate();

}  // namespace res
