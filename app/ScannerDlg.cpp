/*
 * Runs the main window: it creates and places the controls, sends command ids through one table to
 * their handlers, and puts pictures into the strip. OnInitDialog binds the controls first, because
 * the later steps use those pointers. A picture announced by an event passes through AddPicture,
 * InsertPicture and InsertItem, which keep the strip's rows and m_pictures in step. The close
 * event, done and the destructor share one closing order: a pending strip save, the channel, then
 * recognition and the PDF export.
 */
#include "ScannerDlg.h"

#include "MediaFramework.h"
#include "controls/IconButton.h"
#include "library/CapturePaths.h"
#include "library/Thumbnail.h"
#include "ocr/OcrManager.h"
#include "pdf/PdfExporter.h"
#include "platform/ImageList.h"
#include "platform/ListView.h"
#include "platform/PictureAddedEvent.h"
#include "platform/PictureControl.h"
#include "platform/ProgressBar.h"
#include "platform/SingleInstance.h"
#include "platform/WindowChannel.h"
#include "platform/WindowMenu.h"
#include "platform/WindowPlacement.h"
#include "res/Background.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

int g_bAnotherInstance = 0;
int g_bSizedOnce = 0;

namespace {

// What the window leaves free below it for the desktop's panel; the panel's real size is
// not looked at.
constexpr int kBottomGap = 20;
// How far the recognized-text box stays inside the window's outer right and bottom edges.
constexpr int kTextBoxRightGap = 10;
constexpr int kTextBoxBottomGap = 20;

const QColor kStripBackground = Qt::white;

}  // namespace

// The commands of the main window, in the order of its message map. Menu items reach the
// same handlers as the buttons they stand for.
const platform::CommandEntry<CScannerDlg> CScannerDlg::kCommands[] = {
    {res::IDC_IMPORT, &CScannerDlg::OnImport},
    {res::IDC_RECOGNIZE, &CScannerDlg::OnRecognize},
    {res::IDC_SCAN, &CScannerDlg::OnScan},
    {res::IDC_EXPORT, &CScannerDlg::OnExport},
    {res::IDC_ROTATE_LEFT, &CScannerDlg::OnRotateLeft},
    {res::IDC_ROTATE_RIGHT, &CScannerDlg::OnRotateRight},
    {res::ID_FILE_IMPORT, &CScannerDlg::OnImport},
    {res::ID_FILE_EXPORT, &CScannerDlg::OnExport},
    {res::ID_FILE_EXPORT_PDF, &CScannerDlg::OnExportPdf},
    {res::ID_IMAGE_ROTATE_LEFT, &CScannerDlg::OnRotateLeft},
    {res::ID_IMAGE_ROTATE_RIGHT, &CScannerDlg::OnRotateRight},
    {res::ID_IMAGE_STRAIGHTEN_PAGE, &CScannerDlg::OnStraightenPage},
    {res::ID_IMAGE_ENHANCE_DOCUMENT, &CScannerDlg::OnEnhanceDocument},
    {res::ID_IMAGE_SPLIT_SPREAD, &CScannerDlg::OnSplitSpread},
    {res::ID_IMAGE_DELETE, &CScannerDlg::OnDeletePictures},
    {res::ID_IMAGE_UNDO_DELETE, &CScannerDlg::OnUndoDelete},
    {res::ID_IMAGE_MOVE_EARLIER, &CScannerDlg::OnMoveEarlier},
    {res::ID_IMAGE_MOVE_LATER, &CScannerDlg::OnMoveLater},
    {res::ID_FILE_NEW_DOCUMENT, &CScannerDlg::OnNewDocument},
    {res::ID_EDIT_CLEAR, &CScannerDlg::OnClearText},
    {res::ID_EDIT_SAVE_AS, &CScannerDlg::OnSaveText},
    {res::IDC_ABOUT, &CScannerDlg::OnAbout},
    {res::IDC_CLEAR_TEXT, &CScannerDlg::OnClearText},
    {res::IDC_SAVE_TEXT, &CScannerDlg::OnSaveText},
};

// Takes the first entry with this id, so a second entry for the same id would never be reached
// here.
CScannerDlg::Handler CScannerDlg::HandlerOf(int id)
{
    for (const platform::CommandEntry<CScannerDlg>& entry : kCommands) {
        if (entry.id == id)
            return entry.handler;
    }
    return nullptr;
}

CScannerDlg::CScannerDlg() : CScannerDlg(RecognitionProgramPath()) {}

CScannerDlg::CScannerDlg(const QString& recognitionProgram)
    : CDialog(res::LoadDialogTemplate(res::IDD_SCANNER_DIALOG)),
      m_hIcon(res::LoadIcon(res::IDR_MAINFRAME)),
      m_ocr(std::make_unique<COcrManager>(recognitionProgram)),
      m_pdf(std::make_unique<CPdfExporter>())
{
    Builder().SetControlFactory([this](const platform::ControlTemplate& control, QWidget* parent) {
        return MakeControl(control, parent);
    });
    // A running copy is told to show itself; otherwise this copy is the one later ones find.
    m_instance = platform::CSingleInstance::Claim(QStringLiteral("digital-scanner"), res::kScannerTitle);
    // Only a copy that found no other registers its window. One that did sets the flag, on which
    // OnInitDialog asks the window to close.
    if (m_instance->FoundAnother())
        g_bAnotherInstance = 1;
    else
        m_instance->SetWindow(this);
}

QWidget* CScannerDlg::MakeControl(const platform::ControlTemplate& control, QWidget* parent)
{
    // The preview is known by its id, the icon buttons by kind and style, so another owner-drawn
    // push button in the template becomes a CIconButton without a change here.
    if (control.id == res::IDC_PREVIEW)
        return new platform::CPictureControl(parent);
    // The template marks the ten icon buttons as drawn by their owner.
    if (control.kind == platform::ControlKind::PushButton &&
        platform::HasStyle(control.styles, platform::CS_OWNERDRAW))
        return CIconButton::FromTemplate(control, parent);
    // Null leaves the control to the dialog's builder.
    return nullptr;
}

CScannerDlg::~CScannerDlg()
{
    // OnClose or done may have run these steps already, so each of them must bear being repeated.
    SaveStripIfPending();
    CloseChannel();
    StopRecognition();
    StopPdfExport();
    // The list was given a bare pointer to the image list and must drop it before m_pThumbnails is
    // destroyed with the members. m_list is still null if OnInitDialog never ran.
    if (m_list)
        m_list->SetImageList(nullptr);
}

bool CScannerDlg::OnInitDialog()
{
    BindControls();
    m_channel = platform::CWindowChannel::Open(this);
    AddAboutToWindowMenu();
    setWindowIcon(m_hIcon);
    // Queued, so the close comes from the event loop and not in the middle of this set-up.
    if (g_bAnotherInstance)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    PlaceOverScreen();
    // Comes before any picture is added, as SetThumbnail drops a thumbnail while there is no image
    // list.
    CreateThumbnailStrip();
    MakeSureCaptureFolderExists();
    RestoreStrip();
    // Called directly because OnSize ignores the first size notification.
    LayoutControls();
    SetUpButtons();
    NameControls();
    WatchNativeWindow();
    m_progress->hide();
    return true;
}

bool CScannerDlg::OnCommand(int id)
{
    // Commands may reach the camera; the framework is normally up long before.
    EnsureMediaFramework();
    // The base class sees a command only when the table's dispatch returns false.
    return platform::DispatchCommand<CScannerDlg>(this, kCommands, id) || CDialog::OnCommand(id);
}

void CScannerDlg::BindControls()
{
    m_progress = control<platform::CProgressBar>(res::IDC_PROGRESS);
    m_preview = control<platform::CPictureControl>(res::IDC_PREVIEW);
    m_list = control<platform::CListView>(res::IDC_PICTURE_LIST);
    connect(m_list, &platform::CListView::NotifyClick, this, &CScannerDlg::OnClickPictureList);
    connect(m_list, &platform::CListView::ItemsDropped, this, &CScannerDlg::OnItemsDropped);
    connect(m_list, &platform::CListView::FilesDropped, this, &CScannerDlg::ImportFiles);
    setAcceptDrops(true);
}

void CScannerDlg::PlaceOverScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // A primary screen of 1920 by 1080 gives an outer frame of 1920 by 1060 at the top left
    // corner.
    platform::PlaceOuterFrame(this, QRect(0, 0, screen.width(), screen.height() - kBottomGap));
    update();
}

void CScannerDlg::CreateThumbnailStrip()
{
    m_pThumbnails = std::make_unique<platform::CImageList>(QSize(kThumbnailWidth, kThumbnailHeight));
    m_list->SetImageList(m_pThumbnails.get());
    m_list->SetBkColor(kStripBackground);
}

void CScannerDlg::LayoutControls()
{
    QWidget* text = control(res::IDC_RECOGNIZED_TEXT);
    if (!text)
        return;
    const platform::OuterRect window = platform::OuterRectInClientCoordinates(this);
    const QRect box = text->geometry();
    // The left and top stay as they are and only the size follows the window. With the outer right
    // edge at 1910 and the box's left at 300, the width is 1910 - 10 - 300 = 1600.
    text->setGeometry(box.left(), box.top(), window.right - kTextBoxRightGap - box.left(),
                      window.bottom - kTextBoxBottomGap - box.top());
    update();
}

void CScannerDlg::OnSize()
{
    // The flag belongs to the process, not the window, so only the first size notification of the
    // whole run is skipped.
    if (!g_bSizedOnce) {
        g_bSizedOnce = 1;
        return;
    }
    LayoutControls();
}

void CScannerDlg::resizeEvent(QResizeEvent* event)
{
    CDialog::resizeEvent(event);
    OnSize();
}

void CScannerDlg::OnClose()
{
    SaveStripIfPending();
    CloseChannel();
    StopRecognition();
    StopPdfExport();
    // The list lets go of the images before they are freed. With the pointer reset, a later
    // SetThumbnail returns early, and a second OnClose skips this block.
    if (m_pThumbnails) {
        m_list->SetImageList(nullptr);
        m_pThumbnails.reset();
    }
}

void CScannerDlg::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, and none of the closing steps has run yet.
    // m_bCloseHeld records that a close was asked for.
    if (m_bHoldClose) {
        m_bCloseHeld = true;
        event->ignore();
        return;
    }
    OnClose();
    CDialog::closeEvent(event);
}

void CScannerDlg::done(int result)
{
    // Esc and Enter end the window without passing through OnClose.
    SaveStripIfPending();
    // The channel closes before the two stops, as in OnClose. The thumbnails stay attached here,
    // and the destructor detaches them.
    CloseChannel();
    StopRecognition();
    StopPdfExport();
    CDialog::done(result);
}

void CScannerDlg::CloseChannel()
{
    // From now on other threads' calls answer that the window is gone, so a worker that the
    // closing window waits for is never itself waiting for the window.
    if (m_channel)
        m_channel->Close();
}

bool CScannerDlg::OnEraseBkgnd(QPainter& painter)
{
    res::DrawBackground(painter, rect());
    return true;
}

void CScannerDlg::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // OnEraseBkgnd draws over the whole client area, so the clip confines it to the rectangle
    // being repainted.
    painter.setClipRect(event->rect());
    OnEraseBkgnd(painter);
    CDialog::paintEvent(event);
    // Runs after the background and the base class's painting, and only for a repaint that
    // IsWindowRepaint accepts as the window's own.
    if (!isMinimized() && IsWindowRepaint(event->region()))
        ShowPreview();
}

bool CScannerDlg::event(QEvent* event)
{
    if (event->type() == platform::kPictureAddedEventType) {
        auto* added = static_cast<platform::CPictureAddedEvent*>(event);
        // The answer travels back inside the event, so a sender can read it only after delivery.
        // It is 0 for every picture.
        added->result = OnPictureAdded(added->Path());
        return true;
    }
    return CDialog::event(event);
}

int CScannerDlg::OnPictureAdded(const QString& path)
{
    AddPicture(path);
    return 0;
}

void CScannerDlg::AddPicture(const QString& path)
{
    // The count is the row after the last one: with three pictures in rows 0 to 2, the new one
    // goes to row 3.
    InsertPicture(static_cast<int>(m_pictures.Count()), path);
}

void CScannerDlg::InsertPicture(int row, const QString& path)
{
    // An image number is not a row. In a new window with pictures numbered 0 to 2, one inserted at
    // row 0 gets number 3 and the others keep theirs.
    const int image = m_nextImage++;
    // The thumbnail is there before the item, which shows it from the start.
    SetThumbnail(image, path);
    InsertItem(row, path, image);
}

void CScannerDlg::InsertItem(int row, const QString& path, int image)
{
    // The item and the list entry go in at the same row, so a row of the strip can serve as an
    // index into m_pictures. StripChanged follows once both agree.
    ShowItem(row, path, image);
    m_pictures.Insert(row, path);
    StripChanged();
}

void CScannerDlg::ShowItem(int row, const QString& path, int image)
{
    m_list->InsertItem(row, QString(), image);
    // The item shows no label; a screen reader says the picture's file name.
    m_list->SetItemAccessibleName(row, QFileInfo(path).fileName());
}

void CScannerDlg::SetThumbnail(int image, const QString& path)
{
    if (!m_pThumbnails)
        return;
    const QImage thumbnail = MakeThumbnail(path);
    // A picture without a thumbnail still gets its item and list entry; only its image number
    // stays unfilled.
    if (!thumbnail.isNull())
        m_pThumbnails->Set(image, QPixmap::fromImage(thumbnail));
}

int CScannerDlg::SelectedPicture() const
{
    // Searching from -1 starts before row 0, so the lowest selected row is found. Before
    // BindControls has run there is no list, and the answer is -1.
    return m_list ? m_list->GetNextSelectedItem(-1) : -1;
}
