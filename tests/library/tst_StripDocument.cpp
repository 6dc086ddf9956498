// The strip as a document: its state file read back as it was written, a corrupt or
// foreign one read as an empty strip, gone files left out; deletes to the real trash of
// this test's own HOME and their undo, byte for byte, several levels.

#include "PictureFixtures.h"

#include "library/PictureTrash.h"
#include "library/StripState.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The folder where the freedesktop trash lies when XDG_DATA_HOME is not set, which is why
// initTestCase() unsets it. It is worked out from HOME at each call.
QString TrashFolder()
{
    return QDir::homePath() + QStringLiteral("/.local/share/Trash");
}

// Takes "files" (the trashed files) or "info" (their .trashinfo records). A folder that does not
// exist gives an empty list too, so an empty result does not prove that the trash was ever made.
// Subfolders are not listed.
QStringList InTrash(const QString& part)
{
    return QDir(TrashFolder() + u'/' + part).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// Qt Test calls initTestCase() once and init() before every test function and every data row, so
// each row starts with an empty picture folder and no trash. Tests may therefore reuse names such
// as a.jpg and compare the whole content of the trash.
class TestStripDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void stateReadsBackAsWritten_data();
    void stateReadsBackAsWritten();
    void corruptOrForeignStateIsAnEmptyStrip_data();
    void corruptOrForeignStateIsAnEmptyStrip();
    void goneFilesAreLeftOutAndTheCurrentOneFollows();

    void deleteMovesFilesToTheTrashAndUndoBringsThemBack();
    void undoNeverReplacesWhatTookThePlace();
    void fileThatCannotBeTrashedStays();
    void alreadyGoneFileIsTakenOutAndComesBack();

private:
    QString Write(const QString& name, const QByteArray& bytes);
    CPictureList ListOf(const QStringList& paths);

    // Holds the pictures and state files. init() deletes and remakes the folder under the same
    // path, so paths built from it stay usable.
    QTemporaryDir m_dir;
    // The current folder during the tests, kept apart from m_dir so that anything found in it was
    // put there by the code under test.
    QTemporaryDir m_workingFolder;
};

void TestStripDocument::initTestCase()
{
    // The trash is the one under this test's own HOME.
    qunsetenv("XDG_DATA_HOME");
    // An invalid QTemporaryDir has an empty path, which QDir takes as the current folder, and
    // init() would then delete that. A failure here ends the run before init() is reached.
    QVERIFY(m_dir.isValid());
}

void TestStripDocument::init()
{
    // A fresh home, without even ~/.local/share: Qt's trash alone would then answer success
    // and leave the file in "files" under the current folder.
    QFile::remove(TrashFolder());
    QDir(QDir::homePath() + QStringLiteral("/.local")).removeRecursively();
    QVERIFY(QDir::setCurrent(m_workingFolder.path()));
    QDir(m_dir.path()).removeRecursively();
    // removeRecursively() takes the folder itself away as well, so it has to be made again.
    QVERIFY(QDir().mkpath(m_dir.path()));
}

// The name may contain subfolders, which are made first. A failure aborts the whole run through
// qFatal, because QVERIFY returns without a value and cannot be used in a function that returns
// one.
QString TestStripDocument::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

// Keeps order and duplicates, so an index into paths is also the index into the list.
CPictureList TestStripDocument::ListOf(const QStringList& paths)
{
    CPictureList list;
    for (const QString& path : paths)
        list.Append(path);
    return list;
}

// QFETCH needs the exact column type, hence the qsizetype casts around plain numbers. A current of
// -1 means that no picture is current.
void TestStripDocument::stateReadsBackAsWritten_data()
{
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<qsizetype>("current");
    QTest::addColumn<QStringList>("putAside");
    QTest::addColumn<qsizetype>("putAsideCurrent");
    QTest::newRow("empty") << QStringList{} << qsizetype(-1) << QStringList{} << qsizetype(-1);
    QTest::newRow("no current") << QStringList{"/a/1.jpg", "/a/2.jpg"} << qsizetype(-1) << QStringList{}
                                << qsizetype(-1);
    QTest::newRow("the same file twice, the second current")
        << QStringList{"/a/1.jpg", "/a/2.jpg", "/a/1.jpg"} << qsizetype(2) << QStringList{} << qsizetype(-1);
    // Quotes, a backslash and a line break must be escaped inside a JSON text, and the comma and
    // bracket would break any splitting by hand.
    QTest::newRow("names no file system likes")
        << QStringList{QStringLiteral("/媒体/旧 照片/page \"1\".BMP"), QStringLiteral("/a/b\\c\n,d].jpg")}
        << qsizetype(0) << QStringList{} << qsizetype(-1);
    QTest::newRow("a document put aside by 新建文档")
        << QStringList{} << qsizetype(-1) << QStringList{"/a/1.jpg", "/a/2.jpg", "/a/1.jpg"} << qsizetype(2);
}

void TestStripDocument::stateReadsBackAsWritten()
{
    QFETCH(QStringList, pictures);
    QFETCH(qsizetype, current);
    QFETCH(QStringList, putAside);
    QFETCH(qsizetype, putAsideCurrent);
    const SStripState state{pictures, current, {putAside, putAsideCurrent}};
    // These paths need not exist: decoding does not look at the disk, whereas LoadStripState()
    // would drop them as gone.
    QCOMPARE(DecodeStripState(EncodeStripState(state)), state);
    const QString path = m_dir.filePath(QStringLiteral("strip.json"));
    QVERIFY(SaveStripState(path, state));
    // Read back whole, before the gone files are left out.
    QCOMPARE(DecodeStripState(ReadFileBytes(path)), state);
}

// Several rows are made by replacing text in a good state, which relies on the encoder writing no
// space after a colon. Were that to change, the replacement would do nothing, the state would
// decode to one picture and the row would fail.
void TestStripDocument::corruptOrForeignStateIsAnEmptyStrip_data()
{
    const QByteArray good = EncodeStripState({{QStringLiteral("/a/1.jpg")}, 0});
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("cut short") << good.left(good.size() / 2);
    // The length is given because the fifth byte is zero and would otherwise end the text after
    // four bytes.
    QTest::newRow("binary") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10);
    QTest::newRow("another program's JSON") << QByteArray(R"({"pictures":["/a/1.jpg"],"current":0})");
    QTest::newRow("a later version") << QByteArray(good).replace("\"version\":1", "\"version\":2");
    QTest::newRow("another program's JSON saying version 1")
        << QByteArray(R"({"kind":"another program","version":1,"pictures":["/a/1.jpg"],"current":0})");
    QTest::newRow("version 1 without a kind")
        << QByteArray(R"({"version":1,"pictures":["/a/1.jpg"],"current":0})");
    QTest::newRow("an array") << QByteArray(R"(["/a/1.jpg"])");
    // With one picture, 0 is the only valid index, so 1 is the first one past the end.
    QTest::newRow("current past the end") << QByteArray(good).replace("\"current\":0", "\"current\":1");
    QTest::newRow("current not a number") << QByteArray(good).replace("\"current\":0", "\"current\":\"0\"");
    QTest::newRow("a picture not a text") << QByteArray(good).replace("\"/a/1.jpg\"", "7");
    // The outer current is -1, so the replacement below can only hit the one put aside.
    const QByteArray withPutAside = EncodeStripState({{}, -1, {{QStringLiteral("/a/1.jpg")}, 0}});
    QTest::newRow("put aside: current past the end")
        << QByteArray(withPutAside).replace("\"current\":0", "\"current\":1");
    // The strip's own picture is well formed here, yet the whole state is expected to come back
    // empty, not just the part put aside.
    QTest::newRow("put aside: not a document") << QByteArray(good).replace("}", ",\"putAside\":[1]}");
}

void TestStripDocument::corruptOrForeignStateIsAnEmptyStrip()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(DecodeStripState(bytes), SStripState{});
    const QString path = m_dir.filePath(QStringLiteral("strip.json"));
    QVERIFY(WriteFile(path, bytes));
    QCOMPARE(LoadStripState(path), SStripState{});
}

void TestStripDocument::goneFilesAreLeftOutAndTheCurrentOneFollows()
{
    const QString a = Write(QStringLiteral("a.jpg"), "a");
    const QString gone = m_dir.filePath(QStringLiteral("gone.jpg"));
    const QString c = Write(QStringLiteral("c.jpg"), "not a picture, still listed");
    const QString dangling = m_dir.filePath(QStringLiteral("link.jpg"));
    // A link whose target is missing counts as gone, although the link itself is there.
    QVERIFY(QFile::link(gone, dangling));
    const QString path = m_dir.filePath(QStringLiteral("strip.json"));

    // Current 3 is c. Two entries before it are left out, so it becomes 3 - 2 = 1.
    QVERIFY(SaveStripState(path, {{a, gone, dangling, c}, 3}));
    QCOMPARE(LoadStripState(path), (SStripState{{a, c}, 1}));
    // When the current picture itself is gone, none is current afterwards; the choice does not
    // pass to a neighbour.
    QVERIFY(SaveStripState(path, {{a, gone, c}, 1}));
    QCOMPARE(LoadStripState(path), (SStripState{{a, c}, -1}));
    // The same for the document put aside.
    QVERIFY(SaveStripState(path, {{}, -1, {{gone, a, dangling, c}, 3}}));
    QCOMPARE(LoadStripState(path), (SStripState{{}, -1, {{a, c}, 1}}));
    QCOMPARE(LoadStripState(m_dir.filePath(QStringLiteral("none.json"))), SStripState{});
}

void TestStripDocument::deleteMovesFilesToTheTrashAndUndoBringsThemBack()
{
    const QByteArray first = EncodeJpeg(ColourGrid(QSize(64, 48)));
    const QByteArray second = EncodeBmp(ColourGrid(QSize(40, 30)));
    const QString a = Write(QStringLiteral("a.jpg"), first);
    const QString b = Write(QStringLiteral("子文件夹/b.BMP"), second);
    const QString c = Write(QStringLiteral("c.jpg"), "c");
    const QString d = Write(QStringLiteral("d.jpg"), "d");
    // b is listed twice: both its entries go with its file and come back with it.
    CPictureList list = ListOf({a, b, c, b, d});
    CPictureTrash trash;

    // Only index 1 is asked for, but the result names 1 and 3, the places of both b entries before
    // the delete.
    SDeleteResult deleted = trash.Delete(list, {1});
    QCOMPARE(deleted.removed, (QList<qsizetype>{1, 3}));
    QVERIFY(deleted.notTrashed.isEmpty());
    QCOMPARE(list.Paths(), (QStringList{a, c, d}));
    QVERIFY(!QFileInfo::exists(b));
    QCOMPARE(InTrash(QStringLiteral("files")), QStringList{"b.BMP"});
    QCOMPARE(InTrash(QStringLiteral("info")), QStringList{"b.BMP.trashinfo"});
    QVERIFY(QDir(m_workingFolder.path()).isEmpty());

    // The list is now a, c, d, so this deletes d and a. The indices come back in ascending order
    // whatever order they were given in.
    deleted = trash.Delete(list, {2, 0});
    QCOMPARE(deleted.removed, (QList<qsizetype>{0, 2}));
    QCOMPARE(list.Paths(), QStringList{c});
    QCOMPARE(InTrash(QStringLiteral("files")).size(), 3);

    // Undo takes back the latest delete first. The restored indices are places in the list after
    // the undo: a returns to 0 and d to 2 around c.
    SUndoResult undone = trash.Undo(list);
    QCOMPARE(undone.restored, (QList<qsizetype>{0, 2}));
    QVERIFY(undone.notRestored.isEmpty());
    QCOMPARE(list.Paths(), (QStringList{a, c, d}));
    QCOMPARE(ReadFileBytes(a), first);

    // The list is again as the first delete left it, so the old places 1 and 3 fit once more.
    undone = trash.Undo(list);
    QCOMPARE(undone.restored, (QList<qsizetype>{1, 3}));
    QCOMPARE(list.Paths(), (QStringList{a, b, c, b, d}));
    QCOMPARE(ReadFileBytes(b), second);
    QVERIFY(InTrash(QStringLiteral("files")).isEmpty());
    QVERIFY(InTrash(QStringLiteral("info")).isEmpty());
    QVERIFY(!trash.CanUndo());
    // With nothing left to undo, the call is harmless and reports no places.
    QCOMPARE(trash.Undo(list).restored, QList<qsizetype>{});
}

void TestStripDocument::undoNeverReplacesWhatTookThePlace()
{
    const QString a = Write(QStringLiteral("a.jpg"), "a");
    const QString b = Write(QStringLiteral("b.jpg"), "b");
    const QString c = Write(QStringLiteral("c.jpg"), "c");
    CPictureList list = ListOf({a, b, c});
    CPictureTrash trash;
    trash.Delete(list, {0, 1});
    // A new still written under a's name meanwhile.
    QVERIFY(WriteFile(a, "new"));

    const SUndoResult undone = trash.Undo(list);
    QCOMPARE(undone.notRestored, QStringList{a});
    // b stood at 1, but a does not come back before it, so b lands at 0.
    QCOMPARE(undone.restored, QList<qsizetype>{0});
    QCOMPARE(list.Paths(), (QStringList{b, c}));
    QCOMPARE(ReadFileBytes(a), QByteArray("new"));
    QCOMPARE(ReadFileBytes(b), QByteArray("b"));
    // The old a is still in the trash, for the user to restore by hand.
    QCOMPARE(InTrash(QStringLiteral("files")), QStringList{"a.jpg"});
}

void TestStripDocument::fileThatCannotBeTrashedStays()
{
    const QString a = Write(QStringLiteral("a.jpg"), "a");
    // The trash can't be made: a file stands where its folder would be.
    QVERIFY(QDir().mkpath(QFileInfo(TrashFolder()).absolutePath()));
    // init() removed ~/.local, so the parent folder had to be made before this file could take the
    // trash's place.
    QVERIFY(WriteFile(TrashFolder(), "in the way"));
    CPictureList list = ListOf({a});
    CPictureTrash trash;

    const SDeleteResult deleted = trash.Delete(list, {0});
    QCOMPARE(deleted.notTrashed, QStringList{a});
    QVERIFY(deleted.removed.isEmpty());
    QCOMPARE(list.Paths(), QStringList{a});
    QCOMPARE(ReadFileBytes(a), QByteArray("a"));
    // A delete that removed nothing must not leave an undo step behind.
    QVERIFY(!trash.CanUndo());
}

void TestStripDocument::alreadyGoneFileIsTakenOutAndComesBack()
{
    const QString a = Write(QStringLiteral("a.jpg"), "a");
    const QString gone = m_dir.filePath(QStringLiteral("gone.jpg"));
    CPictureList list = ListOf({gone, a});
    CPictureTrash trash;
    // A file that is already gone counts as removed, not as a failure to trash.
    QCOMPARE(trash.Delete(list, {0}).removed, QList<qsizetype>{0});
    QCOMPARE(list.Paths(), QStringList{a});
    QCOMPARE(trash.Undo(list).restored, QList<qsizetype>{0});
    QCOMPARE(list.Paths(), (QStringList{gone, a}));
    // Undo brings back the list entry only; no file is made for it.
    QVERIFY(!QFileInfo::exists(gone));
}

// Runs with a QCoreApplication, so no display is needed, and code tested here cannot rely on
// windows.
QTEST_GUILESS_MAIN(TestStripDocument)
#include "tst_StripDocument.moc"
