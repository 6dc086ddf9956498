#pragma once
// Whether the main window's strip shows a thumbnail on every item: a kept strip's are made
// after the window shows, so a benchmark waits for them.

#include "app/ScannerDlg.h"
#include "platform/ListView.h"
#include "res/ResourceIds.h"

inline bool AllThumbnailsShown(const CScannerDlg& dialog)
{
    const auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
    for (int row = 0; row < strip->count(); ++row) {
        if (strip->item(row)->icon().isNull())
            return false;
    }
    return true;
}
