// Copies of picture files: byte for byte, whole or not at all, and never onto themselves.

#include "FullDisk.h"
#include "PictureFixtures.h"

#include "library/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies one small BMP onto targets of many kinds and checks the bytes, the links, the permissions
// and what else is left in the folder. init() writes the source anew for every row; a word in the
// row then picks the set-up, and the test makes one call and inspects the result. Inode numbers,
// read here through any link and 0 when there is no file, tell an untouched file from one replaced
// by an equal copy. Counting the folder's entries shows up temporary files. ReplaceOwnFile() is
// held to a different rule for links than CopyPictureFile().
ino_t Inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

}  // namespace

class TestPictureFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void copiesBytesOverWhatWasThere_data();
    void copiesBytesOverWhatWasThere();
    void copyOntoItselfChangesNothing_data();
    void copyOntoItselfChangesNothing();
    void failedCopyChangesNothing_data();
    void failedCopyChangesNothing();
    void copyToNameNearTheLongestNameIsMade_data();
    void copyToNameNearTheLongestNameIsMade();
    void replacedFileKeepsItsPermissionsAndLinks();
    void ownFileReplacesTheNameNeverWhatALinkNames_data();
    void ownFileReplacesTheNameNeverWhatALinkNames();

private:
    // One folder serves all tests of the class, so init() has to empty it.
    QTemporaryDir m_dir;
    QString m_source;
    QByteArray m_bytes;
};

void TestPictureFile::init()
{
    QVERIFY(m_dir.isValid());
    // QTest calls init() before every data row, while the folder lives as long as the test object.
    // Emptying it keeps the files, links and write-protected targets of one row out of the next;
    // the entry counts below depend on that.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    m_bytes = EncodeBmp(ColourGrid(QSize(64, 48)));
    m_source = m_dir.filePath(QStringLiteral("scan.bmp"));
    QVERIFY(WriteFile(m_source, m_bytes));
}

void TestPictureFile::copiesBytesOverWhatWasThere_data()
{
    QTest::addColumn<QByteArray>("before");  // null: no file yet
    QTest::newRow("new file") << QByteArray();
    // Longer than the 64 × 48 picture, so old bytes would remain behind the new ones if the file
    // kept its length.
    QTest::newRow("existing larger file") << QByteArray(100000, 'x');
    QTest::newRow("existing empty file") << QByteArray("");
}

void TestPictureFile::copiesBytesOverWhatWasThere()
{
    QFETCH(QByteArray, before);
    const QString target = m_dir.filePath(QStringLiteral("copy of scan.jpg"));
    // Only a null array skips the write; an empty one still makes a file of no bytes.
    if (!before.isNull())
        QVERIFY(WriteFile(target, before));

    QVERIFY(CopyPictureFile(m_source, target));

    QCOMPARE(ReadFileBytes(target), m_bytes);
    QCOMPARE(ReadFileBytes(m_source), m_bytes);
}

void TestPictureFile::copyOntoItselfChangesNothing_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("the same path") << "same";
    QTest::newRow("with ./ and ../") << "dots";
    QTest::newRow("through a symbolic link") << "symlink";
    QTest::newRow("through a hard link") << "hardlink";
}

void TestPictureFile::copyOntoItselfChangesNothing()
{
    QFETCH(QString, spelling);
    QString target = m_source;
    if (spelling == QLatin1String("dots")) {
        // The folder must exist: the system walks into sub before it steps back out of it.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("sub"))));
        target = m_dir.path() + QStringLiteral("/sub/.././scan.bmp");
    } else if (spelling == QLatin1String("symlink")) {
        target = m_dir.filePath(QStringLiteral("link.jpg"));
        QVERIFY(QFile::link(m_source, target));
    } else if (spelling == QLatin1String("hardlink")) {
        target = m_dir.filePath(QStringLiteral("hard.jpg"));
        // A hard link resolves to no other path, so comparing resolved paths can't show that both
        // names are one file; comparing device and inode can.
        QCOMPARE(::link(QFile::encodeName(m_source).constData(), QFile::encodeName(target).constData()), 0);
    }
    const ino_t before = Inode(m_source);

    QVERIFY(CopyPictureFile(m_source, target));

    QCOMPARE(Inode(m_source), before);  // not even replaced by an equal copy
    QCOMPARE(ReadFileBytes(m_source), m_bytes);
}

void TestPictureFile::failedCopyChangesNothing_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("source missing") << "missing";
    // Opening a FIFO for reading waits for a writer, and none comes here: a copy that simply
    // opened it would hang the test.
    QTest::newRow("source is a FIFO") << "fifo";
    QTest::newRow("target write-protected") << "protected";
    QTest::newRow("target is a folder") << "folder";
    // Less than the device's buffer: the failure shows only when the buffer is flushed.
    QTest::newRow("disk full after a few bytes") << "full";
}

void TestPictureFile::failedCopyChangesNothing()
{
    QFETCH(QString, failure);
    QString source = m_source;
    const QString target = m_dir.filePath(QStringLiteral("target.jpg"));
    const QByteArray old("the old target");
    // The folder row needs this name free for mkpath() below.
    if (failure != QLatin1String("folder"))
        QVERIFY(WriteFile(target, old));
    if (failure == QLatin1String("missing"))
        source = m_dir.filePath(QStringLiteral("gone.jpg"));
    if (failure == QLatin1String("fifo")) {
        source = m_dir.filePath(QStringLiteral("x.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    }
    if (failure == QLatin1String("protected"))
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    if (failure == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(target));

    {
        // The block ends the limit before the checks that follow. 100 bytes is less than the
        // picture needs; RLIM_INFINITY leaves the other rows unlimited.
        const CScopedFullDisk disk(failure == QLatin1String("full") ? 100 : RLIM_INFINITY);
        QVERIFY(!CopyPictureFile(source, target));
    }

    // No temporary file is left beside the target.
    QStringList left =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // These names may rightly be there, and removeAll() does nothing for those a row didn't make,
    // so the same three calls serve every row. Whatever remains was left by the copy.
    left.removeAll(QStringLiteral("scan.bmp"));
    left.removeAll(QStringLiteral("target.jpg"));
    left.removeAll(QStringLiteral("x.jpg"));
    QCOMPARE(left, QStringList());
    if (failure == QLatin1String("folder"))
        QVERIFY(QFileInfo(target).isDir());
    else
        QCOMPARE(ReadFileBytes(target), old);
}

void TestPictureFile::copyToNameNearTheLongestNameIsMade_data()
{
    QTest::addColumn<int>("nameBytes");
    QTest::addColumn<bool>("over");  // over a file of that name, else a new one
    // File names commonly end at 255 bytes. A temporary name made by adding seven characters to
    // the target's is too long already at 249 (256 bytes), and at 255 a single one is too many.
    for (const int bytes : {249, 252, 255}) {
        QTest::addRow("%d bytes, new", bytes) << bytes << false;
        QTest::addRow("%d bytes, over a file", bytes) << bytes << true;
    }
}

void TestPictureFile::copyToNameNearTheLongestNameIsMade()
{
    QFETCH(int, nameBytes);
    QFETCH(bool, over);
    // The letters are ASCII, so characters and bytes count the same: 245 times n and .jpg make
    // 249.
    const QString name = QString(nameBytes - 4, QLatin1Char('n')) + QStringLiteral(".jpg");
    const QString target = m_dir.filePath(name);
    if (over)
        QVERIFY(WriteFile(target, "old"));

    QVERIFY(CopyPictureFile(m_source, target));

    QCOMPARE(ReadFileBytes(target), m_bytes);
    // The source and the copy; a third entry would be a temporary file.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

void TestPictureFile::replacedFileKeepsItsPermissionsAndLinks()
{
    // A file replaced keeps its mode; a link to it stays a link and the file it names is
    // the one replaced, as when the file is edited in place.
    const QString target = m_dir.filePath(QStringLiteral("shared.jpg"));
    QVERIFY(WriteFile(target, "old"));
    const QFileDevice::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(target, mode));
    const QString link = m_dir.filePath(QStringLiteral("link.jpg"));
    QVERIFY(QFile::link(target, link));

    // The copy goes to the link's name. Renaming a new file over that name would turn the link
    // into a plain file and leave the old bytes in shared.jpg; the next two checks would catch
    // either.
    QVERIFY(CopyPictureFile(m_source, link));

    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(ReadFileBytes(target), m_bytes);
    // QFile::permissions() also reports the current user's rights in the User flags. mode doesn't
    // name those, so they are masked out before comparing.
    QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser), mode);
    // scan.bmp, shared.jpg and link.jpg.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

void TestPictureFile::ownFileReplacesTheNameNeverWhatALinkNames_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("written");
    QTest::newRow("nothing there") << QString() << true;
    QTest::newRow("an earlier file") << QStringLiteral("file") << true;
    QTest::newRow("a link to another file") << QStringLiteral("link") << true;
    QTest::newRow("a link to nowhere") << QStringLiteral("dangling link") << true;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
}

void TestPictureFile::ownFileReplacesTheNameNeverWhatALinkNames()
{
    QFETCH(QString, before);
    QFETCH(bool, written);
    const QString own = m_dir.filePath(QStringLiteral("record.json"));
    const QString elsewhere = m_dir.filePath(QStringLiteral("system file"));
    QVERIFY(WriteFile(elsewhere, "precious"));
    if (before == QLatin1String("file"))
        QVERIFY(WriteFile(own, "old"));
    else if (before == QLatin1String("link"))
        QVERIFY(QFile::link(elsewhere, own));
    else if (before == QLatin1String("dangling link"))
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("gone")), own));
    else if (before == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(own));

    // CopyPictureFile() keeps a link and replaces the file behind it; this call must put a plain
    // file in the link's own place.
    QCOMPARE(ReplaceOwnFile(own, "new"), written);

    QCOMPARE(ReadFileBytes(elsewhere), QByteArray("precious"));
    // Writing through the dangling link would have created this file.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("gone"))));
    if (written) {
        QVERIFY(!QFileInfo(own).isSymLink());
        QCOMPARE(ReadFileBytes(own), QByteArray("new"));
    }
    // No temporary file is left behind either way.
    const QStringList left =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // scan.bmp, system file and record.json. The last is there in every row: written by the call
    // or, in the folder row, made by the set-up.
    QCOMPARE(left.size(), 3);
}

QTEST_GUILESS_MAIN(TestPictureFile)
#include "tst_PictureFile.moc"
