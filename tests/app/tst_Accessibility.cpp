// The main window as a screen reader meets it: every control and every thumbnail has a
// name, and the buttons without a caption a tooltip too; the menu buttons say that they
// open a menu and show it with its items while it is open. All is read through the
// desktop's accessibility bus (AT-SPI) from outside the program, as a screen reader reads it.

#include "CameraTests.h"
#include "Deadline.h"
#include "LanguageAnswer.h"
#include "ModalRun.h"
#include "PictureFixtures.h"
#include "RecordingModalSeam.h"

#include "app/ScannerDlg.h"
#include "capture/VideoDlg.h"
#include "capture/VideoPreview.h"
#include "platform/Commands.h"
#include "platform/ListView.h"
#include "platform/MainWindow.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One object of the tree as the bus shows it.
struct AccessibleObject {
    int depth = 0;
    QString role;
    QString name;
    QString description;
    QStringList states;
    QString spokenRole;  // the role as a screen reader says it
    QStringList actions;
    QString keyBinding;  // of the first action
};

// The tree of this program, read by the accessible-tree script while the event loop runs:
// Qt answers the bus's questions on this thread.
QList<AccessibleObject> ReadAccessibilityTree()
{
    QProcess reader;
    reader.start(QStringLiteral(ACCESSIBLE_TREE), {QString::number(QCoreApplication::applicationPid())});
    if (!WaitUntil([&] { return reader.state() == QProcess::NotRunning; },
                   QStringLiteral("the accessibility tree to be read")))
        return {};
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) {
        qWarning("accessible-tree: %s", reader.readAllStandardError().constData());
        return {};
    }
    QList<AccessibleObject> tree;
    for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 8)
            tree.append({fields[0].toInt(), fields[1], fields[2], fields[3],
                         fields[4].split(QLatin1Char(','), Qt::SkipEmptyParts), fields[5],
                         fields[6].split(QLatin1Char(','), Qt::SkipEmptyParts), fields[7]});
    }
    return tree;
}

const AccessibleObject* Find(const QList<AccessibleObject>& tree, const QString& role, const QString& name)
{
    for (const AccessibleObject& object : tree) {
        if (object.role == role && object.name == name)
            return &object;
    }
    return nullptr;
}

QString Describe(const QList<AccessibleObject>& tree)
{
    QStringList lines;
    for (const AccessibleObject& object : tree)
        lines << QStringLiteral("%1%2 「%3」 「%4」 %5 (%6) %7 %8")
                     .arg(QString(object.depth * 2, QLatin1Char(' ')), object.role, object.name,
                          object.description, object.states.join(QLatin1Char(',')), object.spokenRole,
                          object.actions.join(QLatin1Char(',')), object.keyBinding);
    return lines.join(QLatin1Char('\n'));
}

// The places of the objects right below the one at `parent` in the tree (one level deeper,
// up to the next object at `parent`'s depth or above).
QList<qsizetype> ChildrenOf(const QList<AccessibleObject>& tree, qsizetype parent)
{
    QList<qsizetype> children;
    for (qsizetype at = parent + 1; at < tree.size() && tree[at].depth > tree[parent].depth; ++at) {
        if (tree[at].depth == tree[parent].depth + 1)
            children.append(at);
    }
    return children;
}

// Reads the tree once the popup menu that `open` opens is up, then closes the menu.
QList<AccessibleObject> ReadTreeWithMenuOpen(const std::function<void()>& open)
{
    QList<AccessibleObject> tree;
    QTimer whenOpen;
    whenOpen.setInterval(10);
    QObject::connect(&whenOpen, &QTimer::timeout, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        whenOpen.stop();
        tree = ReadAccessibilityTree();
        popup->close();
    });
    whenOpen.start();
    open();
    return tree;
}

}  // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyControlAndThumbnailHasAName();
    void menuButtonsSayTheyOpenAMenuAndShowIt();
    void videoWindowNamesItsPictureAndShowsTheMode();
    void dropDownsAreNamedByTheirLabelsAndSayTheirValues();
    void exactlyOneObjectIsFocusedAsTheKeysGoRound();
    void menuOpenedWithTheKeysHasTheFocusAndSaysItsItemsKeys();
    void progressBarIsNamedAfterItsWork_data();
    void progressBarIsNamedAfterItsWork();
};

void TestAccessibility::everyControlAndThumbnailHasAName()
{
    QTemporaryDir pictures;
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QStringList names{QStringLiteral("收据 一.jpg"), QStringLiteral("page2.JPG")};
    for (const QString& name : names)
        QVERIFY(WriteFile(pictures.filePath(name), EncodeJpeg(image)));

    RecordingModalSeam user;
    CScannerDlg dialog;
    QList<AccessibleObject> tree;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString& name : names)
            dialog.AddPicture(pictures.filePath(name));
        tree = ReadAccessibilityTree();
    });
    QVERIFY2(!tree.isEmpty(), "the program's tree on the accessibility bus");
    const QString shown = Describe(tree);

    // Role, name and (for the caption-less buttons) the tooltip, which AT-SPI gives as the
    // description.
    const struct {
        const char* role;
        QString name;
        QString description;
    } expected[] = {
        {"push button", QStringLiteral("扫描"), {}},
        {"push button", QStringLiteral("识别"), {}},
        {"push button", QStringLiteral("导入图片"), {}},
        {"push button", QStringLiteral("导出图片"), {}},
        {"push button", QStringLiteral("文件"), {}},
        {"push button", QStringLiteral("图像"), {}},
        {"push button", QStringLiteral("编辑"), {}},
        {"push button", QStringLiteral("说明"), {}},
        {"push button", QStringLiteral("左转90度"), QStringLiteral("左转90度")},
        {"push button", QStringLiteral("右转90度"), QStringLiteral("右转90度")},
        {"push button", QStringLiteral("清空"), QStringLiteral("清空")},
        {"push button", QStringLiteral("文件另存为"), QStringLiteral("文件另存为")},
        {"list", QStringLiteral("图片列表"), {}},
        {"list item", names[0], {}},
        {"list item", names[1], {}},
        {"text", QStringLiteral("识别结果"), {}},
    };
    for (const auto& control : expected) {
        const AccessibleObject* found = Find(tree, QString::fromLatin1(control.role), control.name);
        QVERIFY2(found, qPrintable(QStringLiteral("%1 「%2」 in\n%3")
                                       .arg(QString::fromLatin1(control.role), control.name, shown)));
        if (!control.description.isEmpty())
            QCOMPARE(found->description, control.description);
    }
    // The preview is named whatever role the bus gives a picture.
    const bool preview = std::any_of(tree.begin(), tree.end(), [](const AccessibleObject& object) {
        return object.name == QStringLiteral("图片预览");
    });
    QVERIFY2(preview, qPrintable(shown));
    // Nothing the user can reach with the keyboard or the mouse goes unnamed.
    for (const AccessibleObject& object : tree) {
        static const QStringList kControls{QStringLiteral("push button"), QStringLiteral("list"),
                                           QStringLiteral("list item"), QStringLiteral("text")};
        if (kControls.contains(object.role))
            QVERIFY2(!object.name.isEmpty(),
                     qPrintable(QStringLiteral("an unnamed %1 in\n%2").arg(object.role, shown)));
    }
}

void TestAccessibility::menuButtonsSayTheyOpenAMenuAndShowIt()
{
    RecordingModalSeam user;
    CScannerDlg dialog;
    QList<AccessibleObject> closed;
    QList<QList<AccessibleObject>> open;
    const struct {
        int button;
        int menu;
    } buttons[] = {{res::IDC_FILE_MENU, res::IDR_FILE_MENU},
                   {res::IDC_IMAGE_MENU, res::IDR_IMAGE_MENU},
                   {res::IDC_EDIT_MENU, res::IDR_EDIT_MENU}};
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        closed = ReadAccessibilityTree();
        for (const auto& each : buttons) {
            open.append(ReadTreeWithMenuOpen(
                [&] { QTest::mouseClick(dialog.control(each.button), Qt::LeftButton); }));
        }
    });
    QVERIFY2(!closed.isEmpty(), "the program's tree on the accessibility bus");
    // The menu buttons are said as buttons that open a menu, can be expanded and offer to
    // show their menu; no other button is.
    const QStringList menuButtons{QStringLiteral("文件"), QStringLiteral("图像"), QStringLiteral("编辑")};
    for (const AccessibleObject& object : closed) {
        if (object.role != QStringLiteral("push button"))
            continue;
        const bool saysMenu = object.spokenRole == QStringLiteral("button menu") &&
                              object.states.contains(QStringLiteral("expandable")) &&
                              !object.states.contains(QStringLiteral("expanded")) &&
                              object.actions.contains(QStringLiteral("ShowMenu"));
        QVERIFY2(saysMenu == menuButtons.contains(object.name),
                 qPrintable(QStringLiteral("%1 in\n%2").arg(object.name, Describe(closed))));
    }
    QCOMPARE(open.size(), int(std::size(buttons)));
    for (qsizetype i = 0; i < open.size(); ++i) {
        const QList<AccessibleObject>& tree = open[i];
        const QString caption = dialog.control<QAbstractButton>(buttons[i].button)->text();
        const QString shown = Describe(tree);
        const AccessibleObject* button = Find(tree, QStringLiteral("push button"), caption);
        QVERIFY2(button, qPrintable(shown));
        QVERIFY2(button->states.contains(QStringLiteral("expanded")), qPrintable(shown));
        // The open menu hangs below its button, its items in their order, named as shown.
        const QList<qsizetype> below = ChildrenOf(tree, button - tree.constData());
        QVERIFY2(below.size() == 1 && tree[below[0]].role == QStringLiteral("popup menu"), qPrintable(shown));
        QStringList items;
        for (const qsizetype item : ChildrenOf(tree, below[0]))
            if (tree[item].role == QStringLiteral("menu item"))
                items << tree[item].name;
        QStringList expected;
        // A separator is said as one, not as an item.
        for (const res::MenuItemTemplate& item : res::LoadMenu(buttons[i].menu)->items.constFirst().items)
            if (item.id != 0)
                expected << item.text;
        QCOMPARE(items, expected);
    }
}

void TestAccessibility::videoWindowNamesItsPictureAndShowsTheMode()
{
    cameratests::InitFakeCameras();
    cameratests::UseCameras("halves");
    QDialog owner;
    owner.show();
    platform::SetMainWindow(&owner);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    CVideoDlg dialog;
    QList<QList<AccessibleObject>> trees;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(WaitUntil([&] { return dialog.Preview() && dialog.Preview()->FramesDrawn() > 0; },
                          QStringLiteral("the camera's first frame")));
        trees << ReadAccessibilityTree();
        QTest::mouseClick(dialog.control(res::IDC_BLACK_WHITE), Qt::LeftButton);
        trees << ReadAccessibilityTree();
        // A second click on the mode that is on leaves it on.
        QTest::mouseClick(dialog.control(res::IDC_BLACK_WHITE), Qt::LeftButton);
        trees << ReadAccessibilityTree();
        QTest::mouseClick(dialog.control(res::IDC_NORMAL), Qt::LeftButton);
        trees << ReadAccessibilityTree();
    });
    // The mode that is on, after each click: 正常 at first.
    const bool blackWhiteOn[] = {false, true, true, false};
    QCOMPARE(trees.size(), int(std::size(blackWhiteOn)));
    for (qsizetype i = 0; i < trees.size(); ++i) {
        const QList<AccessibleObject>& tree = trees[i];
        const QString shown = Describe(tree);
        const auto checked = [&](const QString& name) {
            for (const AccessibleObject& object : tree) {
                if (object.name == name)
                    return object.states.contains(QStringLiteral("checked")) ? 1 : 0;
            }
            return -1;  // not in the tree
        };
        QVERIFY2(checked(QStringLiteral("黑白")) == int(blackWhiteOn[i]), qPrintable(shown));
        QVERIFY2(checked(QStringLiteral("正常")) == int(!blackWhiteOn[i]), qPrintable(shown));
        QVERIFY2(checked(QStringLiteral("实时画面")) == 0, qPrintable(shown));
    }
}

// The objects of the tree that say they have the focus, as "role name".
QStringList FocusedObjects(const QList<AccessibleObject>& tree)
{
    QStringList focused;
    for (const AccessibleObject& object : tree) {
        if (object.states.contains(QStringLiteral("focused")))
            focused << object.role + u' ' + object.name;
    }
    return focused;
}

// The names of the items of the list right below the drop-down named `name`, and of the
// one of them that is selected (its value).
struct DropDown {
    bool found = false;
    QStringList items;
    QStringList selected;
};

DropDown FindDropDown(const QList<AccessibleObject>& tree, const QString& name)
{
    DropDown box;
    const AccessibleObject* combo = Find(tree, QStringLiteral("combo box"), name);
    if (!combo)
        return box;
    box.found = true;
    for (const qsizetype list : ChildrenOf(tree, combo - tree.constData())) {
        for (const qsizetype item : ChildrenOf(tree, list)) {
            box.items << tree[item].name;
            if (tree[item].states.contains(QStringLiteral("selected")))
                box.selected << tree[item].name;
        }
    }
    return box;
}

void TestAccessibility::dropDownsAreNamedByTheirLabelsAndSayTheirValues()
{
    cameratests::InitFakeCameras();
    cameratests::UseCameras("docam,halves");
    QDialog owner;
    owner.show();
    platform::SetMainWindow(&owner);
    const auto forget = qScopeGuard([] { platform::SetMainWindow(nullptr); });
    CVideoDlg dialog;
    QList<QList<AccessibleObject>> trees;
    QStringList cameras;
    QStringList sizes;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(WaitUntil([&] { return dialog.Preview() && dialog.Preview()->FramesDrawn() > 0; },
                          QStringLiteral("the camera's first frame")));
        auto* sizeBox = dialog.control<QComboBox>(res::IDC_FRAME_SIZE);
        cameras << dialog.control<QComboBox>(res::IDC_CAMERA)->currentText();
        sizes << sizeBox->currentText();
        trees << ReadAccessibilityTree();
        // Another size chosen with the keys: the name stays, the value follows, and the
        // box has the focus alone.
        sizeBox->setFocus();
        QTest::keyClick(sizeBox, sizeBox->currentIndex() > 0 ? Qt::Key_Up : Qt::Key_Down);
        sizes << sizeBox->currentText();
        trees << ReadAccessibilityTree();
        // Dropped and closed again: no item of the hidden list keeps the focus.
        sizeBox->showPopup();
        QTest::keyClick(sizeBox->view(), Qt::Key_Escape);
        trees << ReadAccessibilityTree();
        // Tab round the window: one focused object at every control.
        for (int step = 0; step < 8; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QList<AccessibleObject> tree = ReadAccessibilityTree();
            QVERIFY2(FocusedObjects(tree).size() == 1, qPrintable(Describe(tree)));
        }
    });
    QCOMPARE(trees.size(), 3);
    QVERIFY2(sizes[0] != sizes[1], qPrintable(sizes.join(u' ')));
    for (qsizetype i = 0; i < trees.size(); ++i) {
        const QString shown = Describe(trees[i]);
        const DropDown camera = FindDropDown(trees[i], QStringLiteral("摄像头"));
        const DropDown size = FindDropDown(trees[i], QStringLiteral("分辨率"));
        QVERIFY2(camera.found && size.found, qPrintable(shown));
        QVERIFY2(camera.items.contains(cameras[0]) && camera.selected == cameras, qPrintable(shown));
        QVERIFY2(size.items.size() > 1 && size.selected == QStringList{sizes[std::min<qsizetype>(i, 1)]},
                 qPrintable(shown));
        // Never by its value.
        QVERIFY2(!Find(trees[i], QStringLiteral("combo box"), cameras[0]), qPrintable(shown));
        const QStringList focused = FocusedObjects(trees[i]);
        QVERIFY2(focused.size() == 1, qPrintable(shown));
        if (i > 0)
            QCOMPARE(focused, QStringList{QStringLiteral("combo box 分辨率")});
    }
}

// Tab runs round every control of the main window, the strip with its pictures among them:
// at each step exactly the control that has the keys says it is focused. A list that has
// the focus says so with its current item, the one a screen reader speaks.
void TestAccessibility::exactlyOneObjectIsFocusedAsTheKeysGoRound()
{
    QTemporaryDir pictures;
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    RecordingModalSeam user;
    CScannerDlg dialog;
    QList<QList<AccessibleObject>> trees;
    QStringList focusedControls;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        for (const QString& name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}) {
            QVERIFY(WriteFile(pictures.filePath(name), EncodeJpeg(image)));
            dialog.AddPicture(pictures.filePath(name));
        }
        // A picture made current from the menu while a button has the focus (撤销删除 does
        // so): the strip's item must not say it is focused.
        auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
        strip->SelectItems({1});
        const int controls = int(dialog.findChildren<QWidget*>().size());
        for (int step = 0; step < controls && !focusedControls.contains(QStringLiteral("图片列表")); ++step)
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        // Round once more from the strip, reading the tree at every control.
        QStringList seen;
        do {
            QWidget* focus = QApplication::focusWidget();
            seen << (focus ? focus->accessibleName() : QString());
            trees << ReadAccessibilityTree();
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        } while (seen.size() < controls && QApplication::focusWidget() &&
                 QApplication::focusWidget()->accessibleName() != seen.first());
        focusedControls = seen;
    });
    QVERIFY2(focusedControls.size() >= 10, qPrintable(focusedControls.join(u' ')));
    for (qsizetype i = 0; i < trees.size(); ++i) {
        const QString shown = Describe(trees[i]);
        const QString& control = focusedControls[i];
        QStringList focused = FocusedObjects(trees[i]);
        if (control == QStringLiteral("图片列表")) {
            QCOMPARE(focused,
                     (QStringList{QStringLiteral("list 图片列表"), QStringLiteral("list item b.jpg")}));
            continue;
        }
        QVERIFY2(focused.size() == 1 && focused[0].endsWith(u' ' + control),
                 qPrintable(control + u'\n' + focused.join(u'\n') + u'\n' + shown));
    }
}

// F10 opens 文件 with its first item highlighted: that item is the one focused object; in
// 图像 (Right) the items say their keys.
void TestAccessibility::menuOpenedWithTheKeysHasTheFocusAndSaysItsItemsKeys()
{
    RecordingModalSeam user;
    CScannerDlg dialog;
    QList<QList<AccessibleObject>> trees;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QList<Qt::Key> keys{Qt::Key_Right, Qt::Key_Escape};
        QPointer<QMenu> last;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!popup || popup == last || !popup->activeAction() || trees.size() >= keys.size())
                return;
            last = popup;
            trees << ReadAccessibilityTree();
            QTest::keyClick(popup, keys[trees.size() - 1]);
        });
        poll.start(10);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_F10);
        QVERIFY(WaitUntil([&] { return trees.size() == keys.size() && !QApplication::activePopupWidget(); },
                          QStringLiteral("the menus opened with the keys")));
    });
    QCOMPARE(trees.size(), 2);
    QCOMPARE(FocusedObjects(trees[0]), QStringList{QStringLiteral("menu item 导入文件")});
    QCOMPARE(FocusedObjects(trees[1]), QStringList{QStringLiteral("menu item 左转90度")});
    const QString shown = Describe(trees[1]);
    const struct {
        QString item;
        QString key;
    } expected[] = {{QStringLiteral("删除图片"), QStringLiteral("Del")},
                    {QStringLiteral("撤销删除"), QStringLiteral("Ctrl+Z")},
                    {QStringLiteral("前移"), QStringLiteral("Alt+Left")},
                    {QStringLiteral("后移"), QStringLiteral("Alt+Right")},
                    {QStringLiteral("左转90度"), QString()}};
    for (const auto& each : expected) {
        const AccessibleObject* item = Find(trees[1], QStringLiteral("menu item"), each.item);
        QVERIFY2(item, qPrintable(shown));
        QVERIFY2(each.key.isEmpty()
                     ? !item->keyBinding.contains(u'+') && !item->keyBinding.contains(QStringLiteral("Del"))
                     : item->keyBinding.contains(each.key),
                 qPrintable(each.item + u' ' + item->keyBinding + u'\n' + shown));
    }
}

void TestAccessibility::progressBarIsNamedAfterItsWork_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<QString>("name");
    QTest::newRow("recognition") << false << QStringLiteral("识别进度");
    QTest::newRow("PDF export") << true << QStringLiteral("PDF导出进度");
}

void TestAccessibility::progressBarIsNamedAfterItsWork()
{
    QFETCH(bool, pdf);
    QFETCH(QString, name);
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("page.jpg"));
    QImage page(64, 48, QImage::Format_RGB32);
    page.fill(Qt::white);
    QVERIFY(WriteFile(picture, EncodeJpeg(page)));
    // The recognition program starts and never ends, so the bar shows until the window
    // closes.
    const QString pidFile = folder.filePath(QStringLiteral("pid"));
    qputenv("FAKE_OCR_PID", pidFile.toUtf8());
    qputenv("FAKE_OCR_HANG", "1");
    const auto unset = qScopeGuard([] {
        qunsetenv("FAKE_OCR_PID");
        qunsetenv("FAKE_OCR_HANG");
    });
    RecordingModalSeam user;
    user.answerFileDialogs({folder.filePath(QStringLiteral("out.pdf"))});
    LanguageAnswer language;
    CScannerDlg dialog(QStringLiteral(FAKE_RECOGNIZER));
    QList<AccessibleObject> tree;
    RunModal(dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.AddPicture(picture);
        language.answerNext(0, platform::IDC_OK);
        if (pdf) {
            platform::PostCommand(&dialog, res::ID_FILE_EXPORT_PDF);
        } else {
            auto* strip = dialog.control<platform::CListView>(res::IDC_PICTURE_LIST);
            QTest::mouseClick(strip->viewport(), Qt::LeftButton, Qt::NoModifier,
                              strip->visualItemRect(strip->item(0)).center());
            QTest::mouseClick(dialog.control(res::IDC_RECOGNIZE), Qt::LeftButton);
        }
        QVERIFY(WaitUntil([&] { return QFile::exists(pidFile); },
                          QStringLiteral("the recognition program to start")));
        // The worker shows the bar through the window's channel, which may come a little
        // after the program has started.
        QVERIFY(WaitUntil([&] { return dialog.control(res::IDC_PROGRESS)->isVisible(); },
                          QStringLiteral("the progress bar to show")));
        tree = ReadAccessibilityTree();
        dialog.close();
    });
    const QString shown = Describe(tree);
    const AccessibleObject* bar = Find(tree, QStringLiteral("progress bar"), name);
    QVERIFY2(bar && bar->states.contains(QStringLiteral("showing")), qPrintable(shown));
}

QTEST_MAIN(TestAccessibility)
#include "tst_Accessibility.moc"
