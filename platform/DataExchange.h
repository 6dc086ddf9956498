#pragma once
// Exchange between a dialog's members and its controls, as the original framework's data
// exchange does it: loading puts the member into the control, saving reads it back.

namespace platform {

class CDialog;

enum class Exchange { Load, Save };

// The radio group that begins with control `firstId` of `dialog`, in template order up to
// the next control that starts a group, and `index`, the place of its checked button in it.
// Loading checks the button at `index` (none when it is out of range); saving sets `index`
// to the checked button's place, or -1 when none is checked.
void DDX_Radio(const CDialog& dialog, Exchange direction, int firstId, int& index);

}  // namespace platform
