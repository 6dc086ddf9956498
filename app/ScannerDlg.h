#pragma once
// The main window: the thumbnail strip of the run's pictures, the preview, the recognized
// text and the command buttons, over the whole screen.

#include "library/PictureList.h"
#include "library/PictureTrash.h"
#include "library/PreviewCache.h"
#include "library/StripState.h"
#include "platform/Dialog.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

#include <memory>

class COcrManager;
class CPdfExporter;
struct CPdfExportResult;
class CRecognitionProcess;
class CTextBoxFill;
class CIconButton;

namespace platform {
class CImageList;
class CWindowChannel;
class CListView;
class CPictureControl;
class CProgressBar;
struct ControlTemplate;
class CSingleInstance;
class CWindowMenu;
}  // namespace platform

enum class EQuarterTurn;

// What a screen reader calls the progress bar, after the work it shows.
inline const QString kRecognitionProgressName = QStringLiteral("识别进度");
inline const QString kPdfProgressName = QStringLiteral("PDF导出进度");

// Another copy's main window was found when this one was made.
extern int g_bAnotherInstance;
// The first size notification, which comes before the window is laid out, has been seen.
extern int g_bSizedOnce;

class CScannerDlg : public platform::CDialog {
    Q_OBJECT
public:
    CScannerDlg();
    // `recognitionProgram`: the program that reads the text of a picture (a test hands a
    // stand-in; the program itself always uses the fixed one).
    explicit CScannerDlg(const QString& recognitionProgram);
    ~CScannerDlg() override;

    // Appends one picture to the strip and to the picture list. The new item is neither
    // selected nor shown in the preview.
    void AddPicture(const QString& path);
    // The same at `row` of the strip.
    void InsertPicture(int row, const QString& path);

    // The current picture: the one the preview shows and a single turn acts on.
    const QString& CurrentPicture() const { return m_strCurrentPicture; }

    // The index of the selected picture in the picture list (the selected item with the
    // lowest index), or -1 when none is.
    int SelectedPicture() const;

    const CPictureList& Pictures() const { return m_pictures; }

    // A recognition runs: from the language's choice until its text is in the box or the
    // user was told why there is none.
    bool IsRecognizing() const { return m_bRecognizing; }

    // Stretches the recognized-text box to the window's right and bottom edges.
    void LayoutControls();

    // Ends the window's modal run, also by Esc and Enter, which don't pass through OnClose.
    void done(int result) override;
    using Handler = void (CScannerDlg::*)();
    // The handler that command `id` reaches through the window's table, or null.
    static Handler HandlerOf(int id);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id) override;

    // Commands (ScannerDlgCommands.cpp)
    void OnAbout();
    void SetUpButtons();
    // Names every control for screen readers; the caption-less buttons get tooltips too.
    void NameControls();
    void OnSysCommand(int command);
    void AddAboutToWindowMenu();
    void ShowWindowMenu(QPoint globalPosition);
    void WatchNativeWindow();
    bool PreTranslateMessage(const QKeyEvent& key);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The camera (ScannerDlgScan.cpp)
    void OnScan();

    // Preview and rotation (ScannerDlgPreview.cpp)
    void OnClickPictureList();
    void ShowPreview();
    void OnRotateLeft();
    void OnRotateRight();
    void TurnCurrentPicture(EQuarterTurn turn);
    void RemakeThumbnails(const QString& path);
    // A selection of several pictures is turned picture by picture; else the current one.
    void TurnPictures(EQuarterTurn turn);
    bool IsWindowRepaint(const QRegion& region) const;

    // The page of the current picture (ScannerDlgPage.cpp)
    void OnStraightenPage();
    // Straightens one picture's page into a new picture at the strip's end; the failure's
    // text, or an empty one.
    QString StraightenOne(const QString& path);
    void OnEnhanceDocument();
    // Enhances one picture of a selection into a new picture right after it; the failure's
    // text, or an empty one.
    QString EnhanceOne(const QString& path);
    // An open book's two pages (ScannerDlgBook.cpp).
    void OnSplitSpread();
    // Splits one picture of a selection into its two pages right after it; the failure's
    // text, or an empty one.
    QString SplitOne(const QString& path);
    // The place in the strip of the current picture: the selected item when it shows that
    // picture, else the last item that does; -1 when none does.
    int CurrentPictureIndex() const;
    // A picture made from the current one becomes the current picture, the one shown and
    // the one highlighted in the strip.
    void MakeCurrent(int index);

    // Import and export (ScannerDlgFiles.cpp)
    void OnImport();
    // Lists the files with an accepted ending in their order; the others are told once.
    // `refused`: files of a drop refused already (no file there, a name no path can spell).
    void ImportFiles(const QStringList& paths, int refused = 0);
    void OnExport();
    // The boxes of a file that could not be written: an error box owned by this window,
    // and the one that names the copy (an export, a saved text) that failed.
    void ShowErrorBox(const QString& text);
    void ShowSaveFailed(const QString& target);

    // Text recognition (ScannerDlgRecognize.cpp)
    void OnRecognize();
    void OnClearText();
    void OnSaveText();
    // What the worker of one run is given: its own copies, shared with nothing else.
    struct RecognitionRun;
    static void RecognizeThreadProc(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                    const RecognitionRun& run, CRecognitionProcess& program);
    // Worker thread. Runs the program to its end with the bar going; false once the window
    // is closing.
    static bool RunProgramWithProgress(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                       CRecognitionProcess& program);
    // Worker thread. False when the result was not put there; the window has been told.
    static bool PutResultBesidePicture(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                       const RecognitionRun& run);
    static bool AskToReplace(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                             const QString& target);
    // Worker thread. Shows `text` in a box, then ends the run with the text box empty.
    static void FailRecognition(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                const QString& text);
    void ShowRecognizedText(const QString& text);
    void EndRecognitionWithoutText();
    void EndRecognition();
    void StopRecognition();

    // The searchable PDF of the run's pictures (ScannerDlgPdf.cpp)
    void OnExportPdf();
    // The selected pictures in strip order, or every picture when none is selected.
    QStringList PdfPages() const;
    QString ChoosePdfTarget();
    void ShowPdfResult(const CPdfExportResult& result, const QString& target);
    void StopPdfExport();
    // Recognition and the PDF export both show their progress on the one bar: while either
    // runs, both are refused.
    bool ProgressBarBusy() const { return m_bRecognizing || m_bExportingPdf || m_bRunningOnSelection; }

    // The strip as the document being made (ScannerDlgStrip.cpp)
    void OnDeletePictures();
    void OnUndoDelete();
    void OnMoveEarlier();
    void OnMoveLater();
    void OnNewDocument();
    void OnItemsDropped(const QList<int>& rows, int before);
    // Delete, Ctrl+Z and Alt+Left/Right while the strip has the focus; true when taken.
    bool OnStripKey(const QKeyEvent& key);
    void StepSelection(int step);
    void MovePictures(const QList<int>& rows, int before);
    // The current picture after the strip lost it: the one at `row`, else the one before.
    void MakeCurrentNear(int row);
    void SetCurrentPicture(int row);
    void ClearPreview();
    // Shows the strip kept by the last run; its thumbnails come after the first paint.
    void RestoreStrip();
    // Shows `document` in the empty strip, its current picture selected and in the
    // preview; its thumbnails come a slice at a time.
    void ShowDocument(const SStripDocument& document);
    void MakeThumbnailsSoon();
    // The current picture's place for the state file: the selected item when it shows that
    // picture, else its first; -1 when none.
    qsizetype CurrentPictureForState() const;
    // 撤销删除 with nothing deleted in this document: the one 新建文档 put aside comes back.
    bool BringBackPutAsideDocument();
    // The strip's item, showing image number `image`, and the list's entry of a picture at
    // `row`.
    void InsertItem(int row, const QString& path, int image);
    // The strip's item alone, for an entry the picture list has already.
    void ShowItem(int row, const QString& path, int image);
    void SetThumbnail(int image, const QString& path);
    // A few of the kept strip's thumbnails, as many as a slice of time allows.
    void MakePendingThumbnails();
    const QHash<int, int>& RowOfImage();
    // What the window does once it is first painted.
    void OnFirstPaint();
    // The strip changed: the state file is written at the next turn of the event loop.
    void StripChanged();
    void SaveStrip();
    void SaveStripIfPending();
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Commands on a selection (ScannerDlgSelection.cpp)
    bool SelectionIsMany() const;
    // Runs `one` on every selected picture in the strip's order, with the bar for more than
    // one; the failures (a picture and why) are told in one box headed `header`.
    void RunOnSelection(const QString& header, const std::function<QString(const QString&)>& one);
    void TakeWhatWaitedForTheBatch();

    int OnPictureAdded(const QString& path);
    void OnSize();
    void OnClose();
    void CloseChannel();
    bool OnEraseBkgnd(QPainter& painter);

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static const platform::CommandEntry<CScannerDlg> kCommands[];

    // The window's own controls, made in place of the builder's: the preview and the icon
    // buttons.
    QWidget* MakeControl(const platform::ControlTemplate& control, QWidget* parent);
    void BindControls();
    void PlaceOverScreen();
    void CreateThumbnailStrip();

    platform::CProgressBar* m_progress = nullptr;
    platform::CPictureControl* m_preview = nullptr;
    platform::CListView* m_list = nullptr;
    std::unique_ptr<QImage> m_pPreviewImage;
    // The decoded preview that repaints show again until the picture changes.
    CPreviewCache m_previewCache;
    QIcon m_hIcon;
    QString m_strOcrPicture;
    QString m_szOcrResultPath;
    QString m_strOcrParameters;
    QString m_strCurrentPicture;
    std::unique_ptr<platform::CImageList> m_pThumbnails;
    CPictureList m_pictures;
    // The next free number in the image list: numbers are never given twice, so an item
    // keeps its picture whatever is deleted or moved.
    int m_nextImage = 0;
    CPictureTrash m_trash;
    // What 新建文档 put aside while the new document is still empty: the old document and
    // the undo of its deletions. Forgotten once a picture joins the new one, so an undo never
    // mixes the two documents.
    SStripDocument m_putAside;
    CPictureTrash m_putAsideTrash;
    QTimer m_stripSave;
    // A file's thumbnail, made once for every item of that file (a long strip may list a
    // few files thousands of times).
    struct SPendingThumbnail {
        QString path;
        QList<int> images;
    };
    // A long kept strip would keep the window from showing for seconds if its thumbnails
    // were made first: they are made once it shows, between the user's own events.
    std::deque<SPendingThumbnail> m_pendingThumbnails;
    // Where the item showing each image number stands, worked out again only after the
    // strip changed: one pass over the strip, not one for every thumbnail.
    QHash<int, int> m_rowOfImage;
    quint64 m_stripChanges = 0;
    quint64 m_rowOfImageAt = 0;
    QTimer m_thumbnailMaker;
    QElapsedTimer m_lastStripSave;
    bool m_bRunningOnSelection = false;
    // A close asked for while a batch ends is held until its box is answered.
    bool m_bHoldClose = false;
    bool m_bCloseHeld = false;
    bool m_bFirstPaintDone = false;
    // How the recognition worker reaches this window; closed as the first step of closing.
    std::shared_ptr<platform::CWindowChannel> m_channel;
    std::unique_ptr<COcrManager> m_ocr;
    bool m_bRecognizing = false;
    // The recognized text going into the box a slice at a time; a child of the box.
    QPointer<CTextBoxFill> m_textFill;
    std::unique_ptr<CPdfExporter> m_pdf;
    bool m_bExportingPdf = false;
    CIconButton* m_btnScan = nullptr;
    CIconButton* m_btnRecognize = nullptr;
    CIconButton* m_btnFile = nullptr;
    CIconButton* m_btnImage = nullptr;
    CIconButton* m_btnEdit = nullptr;
    CIconButton* m_btnRotateLeft = nullptr;
    CIconButton* m_btnRotateRight = nullptr;
    CIconButton* m_btnAbout = nullptr;
    CIconButton* m_btnClearText = nullptr;
    CIconButton* m_btnSaveText = nullptr;
    std::unique_ptr<platform::CWindowMenu> m_windowMenu;
    // Held from the search for a running copy until this window is mapped.
    std::unique_ptr<platform::CSingleInstance> m_instance;
};
