// Deletes to the desktop's trash as the freedesktop.org rules have it, in this test's own
// HOME: a trash that can't take the record refuses at once (never hangs) and deletes
// nothing, an undo brings back only the very file that went (never a stranger's file the
// trash holds under the same name later), and a relative link comes back as it was.

#include "Deadline.h"
#include "PictureFixtures.h"

#include "library/DesktopTrash.h"
#include "library/PictureTrash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Right only while XDG_DATA_HOME is unset, which initTestCase sees to; a value there would put the
// desktop's trash somewhere else.
QString TrashFolder()
{
    return QDir::homePath() + QStringLiteral("/.local/share/Trash");
}

// `part` is "files" or "info". Without a name it gives the folder itself, with no slash at the
// end; with "a.jpg.trashinfo" and "info" it gives HOME/.local/share/Trash/info/a.jpg.trashinfo.
QString InTrash(const QString& part, const QString& name = QString())
{
    return TrashFolder() + u'/' + part + (name.isEmpty() ? QString() : u'/' + name);
}

// System is asked for so that links which lead nowhere are listed too. A folder that doesn't exist
// lists as empty, just as an empty one does.
QStringList TrashListing(const QString& part)
{
    return QDir(InTrash(part)).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Both folders are made again at once, so that a case can write a file straight into them.
void EmptyTrash()
{
    QDir(InTrash(QStringLiteral("files"))).removeRecursively();
    QDir(InTrash(QStringLiteral("info"))).removeRecursively();
    QDir().mkpath(InTrash(QStringLiteral("files")));
    QDir().mkpath(InTrash(QStringLiteral("info")));
}

// The name is encoded to its bytes on disk first and then percent-encoded, with the slashes kept:
// /tmp/a b.jpg becomes Path=/tmp/a%20b.jpg. The date is fixed, as no case compares it.
QByteArray RecordNaming(const QString& path)
{
    return "[Trash Info]\nPath=" + QFile::encodeName(path).toPercentEncoding("/") +
           "\nDeletionDate=2027-01-04T08:00:00\n";
}

// Keeps the order of `paths`, so that the indexes a case hands to Delete are places in `paths`.
CPictureList ListOf(const QStringList& paths)
{
    CPictureList list;
    for (const QString& path : paths)
        list.Append(path);
    return list;
}

}  // namespace

// The cases share the home's trash and m_dir; init clears both before each case and each data row,
// so none depends on what another left. What goes to /dev/shm is outside both and is not cleared
// there.
class TestDesktopTrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void recordNamesTheFileAndUndoRestoresIt();
    void trashThatCannotTakeTheRecordRefusesAtOnce_data();
    void trashThatCannotTakeTheRecordRefusesAtOnce();
    void nameTooLongForTheRecordIsStillTrashed();
    void undoNeverBringsBackAStrangersFile_data();
    void undoNeverBringsBackAStrangersFile();
    void relativeLinkIsTrashedAsTheLinkAndComesBack();
    void fileOnAnotherDeviceGoesToThatDevicesTrash();

private:
    QString Write(const QString& name, const QByteArray& bytes);

    // One folder for the whole run: init removes and remakes it at the same path, so the object
    // stays usable.
    QTemporaryDir m_dir;
};

void TestDesktopTrash::initTestCase()
{
    // Each case empties the home's trash: only ever a home made for the test.
    if (!QDir::homePath().contains(QStringLiteral("/scanner-home.")))
        qFatal("run under tests/with-temp-home: this test clears the trash of its HOME");
    // Must come before the first delete, or the trash used might not be the one that TrashFolder
    // names and init clears.
    qunsetenv("XDG_DATA_HOME");
    QVERIFY(m_dir.isValid());
}

void TestDesktopTrash::init()
{
    QDir(QDir::homePath() + QStringLiteral("/.local")).removeRecursively();
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
}

// `name` may hold folders, which are made on the way. A failure ends the whole run, because
// QVERIFY returns without a value and can't stand in a function that returns one.
QString TestDesktopTrash::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestDesktopTrash::recordNamesTheFileAndUndoRestoresIt()
{
    // The name has characters of three bytes, a space and a literal "%41", which would come back
    // as "A" if its percent sign were not encoded in the record.
    const QString a = Write(QStringLiteral("旧 照片 %41.jpg"), "a");
    const QString clash = Write(QStringLiteral("b/旧 照片 %41.jpg"), "other a");
    const std::optional<STrashEntry> first = MoveToDesktopTrash(a);
    const std::optional<STrashEntry> second = MoveToDesktopTrash(clash);
    QVERIFY(first && second);
    QCOMPARE(QFileInfo(first->file).fileName(), QStringLiteral("旧 照片 %41.jpg"));
    // The second file of a name gets a number before its suffix, so neither its file nor its
    // record replaces the first.
    QCOMPARE(QFileInfo(second->file).fileName(), QStringLiteral("旧 照片 %41.2.jpg"));
    QCOMPARE(first->info, InTrash(QStringLiteral("info"), QStringLiteral("旧 照片 %41.jpg.trashinfo")));
    // The record as a file manager reads it: the path percent-encoded, byte for byte.
    const QByteArray record = ReadFileBytes(first->info);
    QVERIFY2(record.startsWith("[Trash Info]\nPath=/"), record.constData());
    // The percent sign itself becomes %25, so "%41" is written "%2541" and decodes to "%41" again.
    QVERIFY2(record.contains("%E6%97%A7%20%E7%85%A7%E7%89%87%20%2541.jpg\nDeletionDate=20"),
             record.constData());
    QCOMPARE(TrashedFromPath(first->info), QFile::encodeName(a));
    QCOMPARE(TrashedFromPath(second->info), QFile::encodeName(clash));
    QVERIFY(!QFileInfo::exists(a));

    // A refused restore must also leave the entry whole, as the next line restores the same one.
    QVERIFY(!RestoreFromDesktopTrash(*first, clash));  // the record names another place
    QVERIFY(RestoreFromDesktopTrash(*first, a));
    QCOMPARE(ReadFileBytes(a), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(first->info));
    QCOMPARE(TrashListing(QStringLiteral("files")), QStringList{QStringLiteral("旧 照片 %41.2.jpg")});
}

void TestDesktopTrash::trashThatCannotTakeTheRecordRefusesAtOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("info folder read-only") << QStringLiteral("read-only");
    QTest::newRow("info folder a dangling link") << QStringLiteral("dangling");
    QTest::newRow("info folder a file") << QStringLiteral("file");
}

void TestDesktopTrash::trashThatCannotTakeTheRecordRefusesAtOnce()
{
    QFETCH(QString, how);
    const QString a = Write(QStringLiteral("a.jpg"), "a");
    QVERIFY(QDir().mkpath(InTrash(QStringLiteral("files"))));
    const QString info = InTrash(QStringLiteral("info"));
    if (how == QStringLiteral("read-only")) {
        if (geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        QVERIFY(QDir().mkpath(info));
        // Read and execute without write: the folder can be entered and listed, but no record can
        // be made in it.
        QVERIFY(QFile::setPermissions(info, QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == QStringLiteral("dangling")) {
        // The name "info" is taken, yet there is no folder behind it to write in.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere")), info));
    } else {
        QVERIFY(WriteFile(info, "in the way"));
    }
    CPictureList list = ListOf({a});
    CPictureTrash trash;
    SDeleteResult deleted;
    {
        const CWatchdog watchdog(QStringLiteral("a delete into a trash that can't take the record"));
        deleted = trash.Delete(list, {0});
    }
    // Comes before the checks, since a failing one returns at once and would leave the folder
    // read-only. Where the link dangles there is nothing to change, and the result is ignored.
    QFile::setPermissions(info, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(deleted.notTrashed, QStringList{a});
    QVERIFY(deleted.removed.isEmpty());
    QCOMPARE(ReadFileBytes(a), QByteArray("a"));
    QVERIFY(TrashListing(QStringLiteral("files")).isEmpty());
    // A delete that trashed nothing must not leave a step to undo.
    QVERIFY(!trash.CanUndo());
}

void TestDesktopTrash::nameTooLongForTheRecordIsStillTrashed()
{
    // 255 bytes, the file system's limit: the record's name can't add ".trashinfo" to it.
    const QString name = QString(83, QChar(0x9875)) + QStringLiteral("2.jpg");  // 页 is 3 bytes
    // 83 × 3 bytes and 5 for "2.jpg" make 254; the 10 of ".trashinfo" would make it 264, past the
    // limit of 255.
    QCOMPARE(QFile::encodeName(name).size(), 254);
    const QString a = Write(name, "a");
    CPictureList list = ListOf({a});
    CPictureTrash trash;
    SDeleteResult deleted;
    {
        const CWatchdog watchdog(QStringLiteral("a delete of a picture with the longest name"));
        deleted = trash.Delete(list, {0});
    }
    QVERIFY(deleted.notTrashed.isEmpty());
    QVERIFY(!QFileInfo::exists(a));
    const QStringList records = TrashListing(QStringLiteral("info"));
    QCOMPARE(records.size(), 1);
    QVERIFY(records.first().endsWith(QStringLiteral(".jpg.trashinfo")));
    // The record's own name is shorter than the picture's, so the full name is to be had from its
    // Path alone.
    QCOMPARE(TrashedFromPath(InTrash(QStringLiteral("info"), records.first())), QFile::encodeName(a));
    QCOMPARE(trash.Undo(list).restored, QList<qsizetype>{0});
    QCOMPARE(ReadFileBytes(a), QByteArray("a"));
}

void TestDesktopTrash::undoNeverBringsBackAStrangersFile_data()
{
    QTest::addColumn<bool>("recordNamesOurPath");
    QTest::addColumn<bool>("sameFile");
    // Neither the file nor the record is ours.
    QTest::newRow("trash emptied, a file of the name trashed from elsewhere") << false << false;
    // The record names the right path, so only the file itself can tell that it is not ours.
    QTest::newRow("trash emptied, another file trashed from our path") << true << false;
    // The file is the very one that went, so only the record can tell. Both columns true would be
    // a plain undo, which other cases cover.
    QTest::newRow("our file, its record made to name another place") << false << true;
}

void TestDesktopTrash::undoNeverBringsBackAStrangersFile()
{
    QFETCH(bool, recordNamesOurPath);
    QFETCH(bool, sameFile);
    const QString a = Write(QStringLiteral("photo.jpg"), "ours");
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere/photo.jpg"));
    CPictureList list = ListOf({a});
    CPictureTrash trash;
    QCOMPARE(trash.Delete(list, {0}).removed, QList<qsizetype>{0});
    // The trash was empty before the delete, so the name is taken over without a number.
    const QString inFiles = InTrash(QStringLiteral("files"), QStringLiteral("photo.jpg"));
    const QString record = InTrash(QStringLiteral("info"), QStringLiteral("photo.jpg.trashinfo"));
    if (!sameFile) {
        EmptyTrash();
        // As a file manager leaves it: the stranger's file and its record under the name.
        QVERIFY(WriteFile(inFiles, "a stranger's"));
    }
    // Where the file is still ours, this writes over the record that the delete made.
    QVERIFY(WriteFile(record, RecordNaming(recordNamesOurPath ? a : elsewhere)));

    const SUndoResult undone = trash.Undo(list);
    QCOMPARE(undone.notRestored, QStringList{a});
    QVERIFY(undone.restored.isEmpty());
    // The delete took the picture off the list, and a failed undo must not put it back.
    QVERIFY(list.Paths().isEmpty());
    QVERIFY(!QFileInfo::exists(a));
    // Refusing also means leaving the trash alone: the file keeps its bytes and the record stays.
    QCOMPARE(ReadFileBytes(inFiles), sameFile ? QByteArray("ours") : QByteArray("a stranger's"));
    QVERIFY(QFileInfo::exists(record));
}

void TestDesktopTrash::relativeLinkIsTrashedAsTheLinkAndComesBack()
{
    const QString real = Write(QStringLiteral("pages/real.jpg"), "real");
    const QString link = m_dir.filePath(QStringLiteral("pages/link.jpg"));
    QVERIFY(QFile::link(QStringLiteral("real.jpg"), link));
    // Only the link, at index 0, is deleted; undo must put it back before the real picture, not
    // after it.
    CPictureList list = ListOf({link, real});
    CPictureTrash trash;
    QCOMPARE(trash.Delete(list, {0}).removed, QList<qsizetype>{0});
    QCOMPARE(ReadFileBytes(real), QByteArray("real"));
    // The link itself went; in the trash it names nothing, as any relative link there does.
    QVERIFY(QFileInfo(InTrash(QStringLiteral("files"), QStringLiteral("link.jpg"))).isSymLink());

    const SUndoResult undone = trash.Undo(list);
    QVERIFY(undone.notRestored.isEmpty());
    QCOMPARE(list.Paths(), (QStringList{link, real}));
    // symLinkTarget answers with an absolute path, so the link's "real.jpg" compares equal to the
    // full path.
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(ReadFileBytes(link), QByteArray("real"));
}

void TestDesktopTrash::fileOnAnotherDeviceGoesToThatDevicesTrash()
{
    // The folder must exist for stat to tell its device, and init has just removed it.
    QVERIFY(QDir().mkpath(TrashFolder()));
    struct stat home {};
    struct stat shared {};
    // No slash at the end: the record check below skips these 8 bytes and one more for the slash,
    // so /dev/shm/x/a.jpg leaves x/a.jpg.
    const QByteArray top("/dev/shm");
    if (::stat(QFile::encodeName(TrashFolder()).constData(), &home) != 0 ||
        ::stat(top.constData(), &shared) != 0 || home.st_dev == shared.st_dev ||
        ::access(top.constData(), W_OK) != 0)
        QSKIP("no writable file system of another device at /dev/shm");
    QTemporaryDir dir(QStringLiteral("/dev/shm/trash-test-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.jpg"));
    QVERIFY(WriteFile(a, "a"));
    // Left in place afterwards, empty, as any desktop leaves it: another run of this test
    // may be using it.
    const QString ownTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::geteuid());

    const std::optional<STrashEntry> entry = MoveToDesktopTrash(a);
    QVERIFY(entry);
    QVERIFY2(entry->file.startsWith(ownTrash + QStringLiteral("/files/")), qPrintable(entry->file));
    // Its record names the file relative to the top of that file system.
    QVERIFY(ReadFileBytes(entry->info).contains("\nPath=" + QFile::encodeName(a).mid(top.size() + 1) + '\n'));
    // The relative path in the record is joined to the top of its file system again, giving the
    // full path.
    QCOMPARE(TrashedFromPath(entry->info), QFile::encodeName(a));
    QVERIFY(RestoreFromDesktopTrash(*entry, a));
    QCOMPARE(ReadFileBytes(a), QByteArray("a"));
    QVERIFY(!QFileInfo::exists(entry->info));
}

QTEST_GUILESS_MAIN(TestDesktopTrash)
#include "tst_DesktopTrash.moc"
