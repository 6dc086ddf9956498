#pragma once
// A template's font as the windows draw it.

#include "DialogTemplate.h"

#include <QFont>

namespace platform {

// The font of `font`'s size in those of its families that the desktop has, in their order.
// A family Qt doesn't have costs each text a search for its stand-ins (a sort of every font
// the desktop has, for each script and each family asked for) before the next family is
// even looked at, the longest step of a window's first text; left out, the same font draws
// the text. With none of them there, all are asked for, and Qt's own stand-ins serve.
QFont DialogFontOf(const DialogFont& font);

}  // namespace platform
