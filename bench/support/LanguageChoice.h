#pragma once
// The language dialog answered as a user answers it, for the benchmarks that drive a whole
// recognition through the main window: called from a timer on the GUI thread, it picks the
// language the direct runs they compare with read in the dialog when it is shown. Header-only: only benchmarks that link the recognition's folder include it.

#include "ocr/LanguageDlg.h"
#include "platform/Commands.h"
#include "res/ResourceIds.h"

#include <QAbstractButton>
#include <QApplication>

// `choice`: the radio button of the language, e.g. res::IDC_ENGLISH.
inline void AnswerLanguageDialog(int choice)
{
    auto* language = qobject_cast<CLanguageDlg*>(QApplication::activeModalWidget());
    if (!language || !language->isVisible())
        return;
    qobject_cast<QAbstractButton*>(language->control(choice))->click();
    qobject_cast<QAbstractButton*>(language->control(platform::IDC_OK))->click();
}

inline void AnswerLanguageDialogWithEnglish()
{
    AnswerLanguageDialog(res::IDC_ENGLISH);
}
