#pragma once
// The language dialog answered as a user answers it, for the benchmarks that drive a whole
// recognition through the main window: called from a timer on the GUI thread, it picks
// English (the language the direct runs they compare with read) in the dialog when it is
// shown. Header-only: only benchmarks that link the recognition's folder include it.

#include "ocr/LanguageDlg.h"
#include "platform/Commands.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>

inline void AnswerLanguageDialogWithEnglish()
{
    auto* language = qobject_cast<CLanguageDlg*>(QApplication::activeModalWidget());
    if (!language || !language->isVisible())
        return;
    qobject_cast<QAbstractButton*>(language->control(res::IDC_ENGLISH))->click();
    qobject_cast<QAbstractButton*>(language->control(platform::IDC_OK))->click();
}
