/*
 * Carries the language choice between m_nLanguage and the radio buttons: they are set from it when
 * the dialog opens, and accept alone reads them back.
 */
#include "ocr/LanguageDlg.h"

#include "ocr/OcrRun.h"
#include "res/Background.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QPainter>

CLanguageDlg::CLanguageDlg(QWidget* parent)
    : CDialog(res::LoadDialogTemplate(res::IDD_LANGUAGE_DIALOG), parent),
      m_nLanguage(kSimplifiedChinese)
{
}

bool CLanguageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    DoDataExchange(platform::Exchange::Load);
    // The radio buttons' texts are drawn straight over the background picture: they fill
    // no background of their own.
    for (int id : {res::IDC_SIMPLIFIED_CHINESE, res::IDC_TRADITIONAL_CHINESE, res::IDC_ENGLISH}) {
        if (QWidget* radio = control(id))
            radio->setAutoFillBackground(false);
    }
    return true;
}

void CLanguageDlg::DoDataExchange(platform::Exchange direction)
{
    // The member is the checked button's place in the group, counted from 0, so the order of
    // OcrLanguage and of the template's buttons must stay the same.
    platform::DDX_Radio(*this, direction, res::IDC_SIMPLIFIED_CHINESE, m_nLanguage);
}

void CLanguageDlg::accept()
{
    // Saved before the base class ends the dialog, so the caller finds the choice after DoModal.
    DoDataExchange(platform::Exchange::Save);
    CDialog::accept();
}

bool CLanguageDlg::OnEraseBkgnd(QPainter& painter)
{
    res::DrawBackground(painter, rect());
    return true;
}

void CLanguageDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    OnEraseBkgnd(painter);
    CDialog::paintEvent(event);
}
