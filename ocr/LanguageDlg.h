#pragma once
// The dialog that asks which language the recognition program is to read, over the
// program's flat background picture. A fresh one is made for every run, so it always opens
// with Simplified Chinese checked.

#include "platform/DataExchange.h"
#include "platform/Dialog.h"

class CLanguageDlg : public platform::CDialog {
    Q_OBJECT
public:
    // Without a parent the dialog is owned by the application's main window.
    explicit CLanguageDlg(QWidget* parent = nullptr);

    // The checked choice: kSimplifiedChinese, kTraditionalChinese or kEnglish. Read it
    // after DoModal returned IDC_OK.
    int m_nLanguage;

    void accept() override;

protected:
    bool OnInitDialog() override;
    virtual void DoDataExchange(platform::Exchange direction);
    bool OnEraseBkgnd(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
};
