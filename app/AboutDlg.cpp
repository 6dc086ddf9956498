/*
 * Builds the About box from its dialog template and looks up its icons by number.
 */
#include "AboutDlg.h"

#include "res/ResourceIds.h"
#include "res/Resources.h"

CAboutDlg::CAboutDlg() : CDialog(res::LoadDialogTemplate(res::IDD_ABOUTBOX))
{
    Builder().SetIconLoader([](int id) { return res::LoadIcon(id); });
}
