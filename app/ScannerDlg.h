#pragma once
// The main window: the thumbnail strip of the run's pictures, the preview, the recognized
// text and the command buttons, over the whole screen.

#include "library/PictureList.h"
#include "ocr/ResultFileStamp.h"
#include "platform/Dialog.h"

#include <QIcon>
#include <QImage>

#include <memory>

class COcrManager;
class CRecognitionProcess;
class CIconButton;

namespace platform {
class CImageList;
class CWindowChannel;
class CListView;
class CPictureControl;
class CProgressBar;
struct ControlTemplate;
class CStartupLock;
class CWindowMenu;
}  // namespace platform

enum class EQuarterTurn;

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

    // The index of the selected picture in the picture list (the selected item with the
    // lowest index), or -1 when none is.
    int SelectedPicture() const;

    const CPictureList& Pictures() const { return m_pictures; }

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
    bool IsWindowRepaint(const QRegion& region) const;

    // The page of the current picture (ScannerDlgPage.cpp)
    void OnStraightenPage();

    // Import and export (ScannerDlgFiles.cpp)
    void OnImport();
    void OnExport();

    // Text recognition (ScannerDlgRecognize.cpp)
    void OnRecognize();
    void OnClearText();
    void OnSaveText();
    // Shows the progress text, sets the run's members and makes the temporary image; false
    // (the box emptied, the user told) when the image can't be made.
    bool PrepareRecognition(int picture, int language, QStringList& arguments);
    static void RecognizeThreadProc(const std::shared_ptr<platform::CWindowChannel>& mainWindow,
                                    CRecognitionProcess& program);
    void ShowRecognizedText();
    void EndRecognition();
    void StopRecognition();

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
    QIcon m_hIcon;
    QString m_strOcrPicture;
    QString m_szOcrResultPath;
    QString m_strOcrParameters;
    QString m_strCurrentPicture;
    std::unique_ptr<platform::CImageList> m_pThumbnails;
    CPictureList m_pictures;
    // How the recognition worker reaches this window; closed as the first step of closing.
    std::shared_ptr<platform::CWindowChannel> m_channel;
    std::unique_ptr<COcrManager> m_ocr;
    bool m_bRecognizing = false;
    // The result file as it was before the latest run: an earlier run's result that this
    // run's program did not replace is not shown as this run's.
    CResultFileStamp m_ocrResultBefore;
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
    std::unique_ptr<platform::CStartupLock> m_startupLock;
};
