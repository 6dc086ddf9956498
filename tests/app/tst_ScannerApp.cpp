// The program as it starts: Qt's own dialogs and boxes, opened from the main window, speak
// Simplified Chinese whatever the desktop's language, show each filter once and keep their
// captions whole.

#include "ModalRun.h"

#include "app/ScannerApp.h"
#include "app/ScannerDlg.h"
#include "res/ResourceIds.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What the user reads on the buttons and labels of a window.
QStringList ShownTexts(const QWidget* window)
{
    QStringList texts;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            texts << button->text();
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

}  // namespace

class TestScannerApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stockDialogsOfTheMainWindowSpeakChinese();
};

void TestScannerApp::stockDialogsOfTheMainWindowSpeakChinese()
{
    // Whatever the desktop's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList boxTexts, dialogTexts, filters;
    QString caption;
    int boxWidth = 0, captionWidth = 0;
    bool opened = false;
    QTemporaryDir folder;
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    QFile(notes).open(QIODevice::WriteOnly);
    WhenModalOpens<CScannerDlg>([&](CScannerDlg* window) {
        opened = true;
        const auto closeAfterwards = qScopeGuard([&] { window->close(); });
        // 导入图片: the open dialog; a file that is no picture then gets the narrow
        // "请选择图片文件" notice.
        WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
            dialogTexts = ShownTexts(dialog);
            if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                for (int i = 0; i < types->count(); ++i)
                    filters << types->itemText(i);
            WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
                boxTexts = ShownTexts(box);
                caption = box->windowTitle();
                boxWidth = box->width();
                captionWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                   .horizontalAdvance(box->windowTitle());
                box->button(QMessageBox::Ok)->click();
            });
            ChooseFileName(dialog, notes);
            static_cast<QDialog*>(dialog)->accept();  // as the dialog's own Open button does
        });
        window->control<QPushButton>(res::IDC_IMPORT)->click();
    });
    CScannerApp app;
    QCOMPARE(app.InitInstance(), false);
    QVERIFY2(opened, "the main window opened");

    QCOMPARE(caption, QStringLiteral("温馨提示"));
    QVERIFY2(boxTexts.contains(QStringLiteral("请选择图片文件")), qPrintable(boxTexts.join(u'|')));
    QVERIFY2(boxTexts.contains(QStringLiteral("确定")), qPrintable(boxTexts.join(u'|')));
    // Room for the whole caption beside the window manager's buttons.
    QVERIFY2(boxWidth >= captionWidth + 160, qPrintable(QStringLiteral("%1 px wide").arg(boxWidth)));

    for (const QString& chinese : {QStringLiteral("打开(&O)"), QStringLiteral("取消")})
        QVERIFY2(dialogTexts.contains(chinese), qPrintable(dialogTexts.join(u'|')));
    for (const QString& english :
         {QStringLiteral("&Open"), QStringLiteral("Cancel"), QStringLiteral("Look in:")})
        QVERIFY2(!dialogTexts.contains(english), qPrintable(dialogTexts.join(u'|')));
    QCOMPARE(filters, (QStringList{QStringLiteral("图像文件(*.JPG)"), QStringLiteral("所有文件(*.*)")}));
}

QTEST_MAIN(TestScannerApp)
#include "tst_ScannerApp.moc"
