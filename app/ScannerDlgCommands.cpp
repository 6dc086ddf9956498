// The main window's own commands: About, the window menu, keys, and the set-up of its
// command buttons.

#include "AboutDlg.h"
#include "MediaFramework.h"
#include "ScannerDlg.h"

#include "controls/IconButton.h"
#include "ocr/RecognitionWorkFolder.h"
#include "platform/ModalBoxes.h"
#include "platform/WindowMenu.h"
#include "platform/X11Windows.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWindow>

namespace {

const QColor kCaptionColour(15, 15, 60);
const QColor kHotCaptionColour(0, 255, 0);
// The menus' toolbar settings; the menus have no toolbars.
const QSize kToolbarImageSize(16, 16);
const QColor kToolbarBackground(255, 0, 255);

const QString kAuthorCaption = QStringLiteral("作者介绍");
const QString kAuthorNotice = QStringLiteral(
    "数码扫描仪\n"
    "凯沃拉影像科技有限公司 出品\n"
    "地址：青岚市云杉路 17 号 凯沃拉大厦 5 楼\n"
    "邮编：300917\n"
    "电话：0000-5550-1789\n"
    "电子邮件：support@kelvora.example");

void SetUpCommandButton(CIconButton* button, int icon)
{
    button->LoadIcons(icon);
    button->SetImagePlacement(CIconButton::IMAGE_ABOVE, true);
    button->UseParentBackground(true);
    button->SetStateColor(CIconButton::NORMAL_TEXT, kCaptionColour, true);
    button->SetStateColor(CIconButton::HOT_TEXT, kHotCaptionColour, true);
}

void SetUpMenuButton(CIconButton* button, int menu, QWidget* notify)
{
    button->AttachMenu(menu, notify, true, 0, kToolbarImageSize, kToolbarBackground, true);
    button->UseParentBackground(true);
}

void SetUpIconButton(CIconButton* button, int icon)
{
    button->LoadIcons(icon);
    button->UseParentBackground(true);
}

// What a screen reader says for the controls that show no caption of their own.
struct ControlName {
    int control;
    QString name;
};
const ControlName kControlNames[] = {
    {res::IDC_PICTURE_LIST, QStringLiteral("图片列表")},
    {res::IDC_PREVIEW, QStringLiteral("图片预览")},
    {res::IDC_RECOGNIZED_TEXT, QStringLiteral("识别结果")},
    {res::IDC_PROGRESS, kRecognitionProgressName},
};

// The caption-less icon buttons are named, and explained by a tooltip, with the text of
// the menu item that runs the same command.
struct IconButtonName {
    int button;
    int menu;
    int command;
};
const IconButtonName kIconButtonNames[] = {
    {res::IDC_ROTATE_LEFT, res::IDR_IMAGE_MENU, res::ID_IMAGE_ROTATE_LEFT},
    {res::IDC_ROTATE_RIGHT, res::IDR_IMAGE_MENU, res::ID_IMAGE_ROTATE_RIGHT},
    {res::IDC_CLEAR_TEXT, res::IDR_EDIT_MENU, res::ID_EDIT_CLEAR},
    {res::IDC_SAVE_TEXT, res::IDR_EDIT_MENU, res::ID_EDIT_SAVE_AS},
};

bool IsCtrlD(const QKeyEvent& key)
{
    return key.key() == Qt::Key_D && (key.modifiers() & Qt::ControlModifier);
}

bool IsWindowMenuKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Space && key.modifiers() == Qt::AltModifier;
}

// F10 opens the first menu, as a desktop's menu bar does.
bool IsMenuBarKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_F10 && key.modifiers() == Qt::NoModifier;
}

}  // namespace

void CScannerDlg::SetUpButtons()
{
    m_btnScan = control<CIconButton>(res::IDC_SCAN);
    m_btnRecognize = control<CIconButton>(res::IDC_RECOGNIZE);
    m_btnFile = control<CIconButton>(res::IDC_FILE_MENU);
    m_btnImage = control<CIconButton>(res::IDC_IMAGE_MENU);
    m_btnEdit = control<CIconButton>(res::IDC_EDIT_MENU);
    m_btnRotateLeft = control<CIconButton>(res::IDC_ROTATE_LEFT);
    m_btnRotateRight = control<CIconButton>(res::IDC_ROTATE_RIGHT);
    m_btnAbout = control<CIconButton>(res::IDC_ABOUT);
    m_btnClearText = control<CIconButton>(res::IDC_CLEAR_TEXT);
    m_btnSaveText = control<CIconButton>(res::IDC_SAVE_TEXT);

    SetUpCommandButton(m_btnScan, res::IDI_SCAN);
    SetUpCommandButton(m_btnRecognize, res::IDI_RECOGNIZE);
    SetUpMenuButton(m_btnFile, res::IDR_FILE_MENU, this);
    SetUpMenuButton(m_btnImage, res::IDR_IMAGE_MENU, this);
    SetUpMenuButton(m_btnEdit, res::IDR_EDIT_MENU, this);
    SetUpIconButton(m_btnRotateLeft, res::IDI_ROTATE_LEFT);
    SetUpIconButton(m_btnRotateRight, res::IDI_ROTATE_RIGHT);
    m_btnAbout->UseParentBackground(true);
    SetUpIconButton(m_btnClearText, res::IDI_CLEAR_TEXT);
    SetUpIconButton(m_btnSaveText, res::IDI_SAVE_TEXT);
    // Left and right from an open menu go along the bar; 说明 opens no menu and is passed over.
    CIconButton::ChainMenus({m_btnFile, m_btnImage, m_btnEdit, m_btnAbout});
}

void CScannerDlg::NameControls()
{
    for (const platform::ControlTemplate& each : Template()->controls) {
        if (QWidget* widget = control(each.id); widget && !each.caption.isEmpty())
            widget->setAccessibleName(platform::SpokenCaption(each.caption));
    }
    for (const ControlName& each : kControlNames) {
        if (QWidget* widget = control(each.control))
            widget->setAccessibleName(each.name);
    }
    for (const IconButtonName& each : kIconButtonNames) {
        QWidget* button = control(each.button);
        const QString name = res::LoadMenuItemText(each.menu, each.command);
        if (!button || name.isEmpty())
            continue;
        button->setAccessibleName(name);
        button->setToolTip(name);
    }
}

void CScannerDlg::AddAboutToWindowMenu()
{
    m_windowMenu = std::make_unique<platform::CWindowMenu>(this);
    const QString about = res::LoadString(res::IDS_ABOUTBOX);
    if (!about.isEmpty()) {
        m_windowMenu->AppendSeparator();
        m_windowMenu->AppendItem(res::IDM_ABOUTBOX, about);
    }
}

void CScannerDlg::ShowWindowMenu(QPoint globalPosition)
{
    if (const int command = m_windowMenu ? m_windowMenu->Track(globalPosition) : 0)
        OnSysCommand(command);
}

void CScannerDlg::OnSysCommand(int command)
{
    if ((command & 0xFFF0) == res::IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    platform::CWindowMenu::DefaultCommand(this, command);
}

void CScannerDlg::OnAbout()
{
    CAboutDlg about;
    about.DoModal();
}

void CScannerDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the window's background opens the window menu; a control keeps its own.
    if (childAt(event->pos())) {
        CDialog::contextMenuEvent(event);
        return;
    }
    ShowWindowMenu(event->globalPos());
}

void CScannerDlg::WatchNativeWindow()
{
    // Every key for this window, whichever of its controls has the focus, reaches the
    // window first; modal windows above it keep their own keys.
    winId();
    if (QWindow* native = windowHandle())
        native->installEventFilter(this);
}

bool CScannerDlg::eventFilter(QObject* watched, QEvent* event)
{
    // With the first paint done, the media framework can be set up.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        StartMediaFrameworkSoon(this);
        if (!m_bFirstPaintDone) {
            m_bFirstPaintDone = true;
            QMetaObject::invokeMethod(this, &CScannerDlg::OnFirstPaint, Qt::QueuedConnection);
        }
    }
    if (watched == windowHandle() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsWindowMenuKey(*key)) {
            ShowWindowMenu(mapToGlobal(QPoint(0, 0)));
            return true;
        }
        if (IsMenuBarKey(*key) && m_btnFile) {
            m_btnFile->OpenMenuFromKeyboard();
            return true;
        }
        if (OnStripKey(*key))
            return true;
        return PreTranslateMessage(*key);
    }
    return CDialog::eventFilter(watched, event);
}

void CScannerDlg::OnFirstPaint()
{
    // What a killed run left of the user's pictures in the temporary folder shouldn't wait
    // there for the next recognition or export, which may never come.
    RemoveAbandonedWorkFolders();
    MakeThumbnailsSoon();
}

bool CScannerDlg::PreTranslateMessage(const QKeyEvent& key)
{
    if (IsCtrlD(key))
        platform::MessageBox(this, kAuthorNotice, kAuthorCaption);
    // The key goes on to its control as usual: the notice never takes it.
    return false;
}
