// A file's stamp: equal while the file is untouched, different after any rewrite or
// replacement a user's programs make, a link followed or taken as itself, and kept on disk
// in the form stored records already hold.

#include "PictureFixtures.h"

#include "library/FileStamp.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives false when the link's name is already taken, since symlink does not replace an entry.
bool MakeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// Seconds are widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
qint64 Nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

enum class EChange { RewrittenSameWords, SameSizeAndTime, ReplacedByRename, Deleted };

}  // namespace

// Lets the enum travel through the test table's QVariant columns. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(EChange)

class TestFileStamp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void equalWhileUntouched();
    void tellsEveryChange_data();
    void tellsEveryChange();
    void followsLinksOnlyWhenAsked();
    void keepsItsStoredForm();

private:
    // Each test writes files of names of its own; the rows of a table share theirs.
    QString Place(const QString& name, const QByteArray& bytes);

    // Shared by all the test functions and deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
};

// Ends the program on failure instead of using QVERIFY, whose bare return does not compile in a
// function that returns a value.
QString TestFileStamp::Place(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    if (!WriteFile(path, bytes))
        qFatal("cannot write the fixture %s", qPrintable(path));
    return path;
}

void TestFileStamp::equalWhileUntouched()
{
    const QString path = m_dir.filePath(QStringLiteral("stamped.txt"));
    // A missing file still gives a stamp that can be compared, and both ways of taking it agree.
    const CFileStamp missing = CFileStamp::Of(path);
    QVERIFY(!missing.Exists());
    QCOMPARE(CFileStamp::Of(path), missing);
    QCOMPARE(CFileStamp::OfEntry(path), missing);

    QVERIFY(WriteFile(path, "same words"));
    const CFileStamp first = CFileStamp::Of(path);
    QVERIFY(first.Exists());
    QVERIFY(first != missing);
    QCOMPARE(CFileStamp::Of(path), first);
    // For a plain file there is no link to follow, so Of and OfEntry must give the same stamp.
    QCOMPARE(CFileStamp::OfEntry(path), first);
    // Reading it changes nothing.
    QCOMPARE(ReadFileBytes(path), QByteArray("same words"));
    // A read may move the access time, which is not among the stored fields, so the stamp must
    // stay equal.
    QCOMPARE(CFileStamp::Of(path), first);
}

void TestFileStamp::tellsEveryChange_data()
{
    QTest::addColumn<EChange>("change");
    QTest::newRow("the same words written again") << EChange::RewrittenSameWords;
    QTest::newRow("other words, size and time given back") << EChange::SameSizeAndTime;
    QTest::newRow("replaced by a rename, time given back") << EChange::ReplacedByRename;
    QTest::newRow("deleted") << EChange::Deleted;
}

void TestFileStamp::tellsEveryChange()
{
    QFETCH(EChange, change);
    const QString path = Place(QStringLiteral("the first words.txt"), "the first words");
    // Time and stamp are both taken before the change, so that the rows below can put the old time
    // back and compare with the old stamp.
    const timespec modified = ModifiedTime(path);
    const CFileStamp first = CFileStamp::Of(path);
    // The change time moves on the kernel's clock tick; make sure one has passed.
    QTest::qWait(20);

    switch (change) {
        case EChange::RewrittenSameWords:
            // Content and size come out the same here, so only the file's times, or its inode if
            // it is replaced, can tell the rewrite.
            QVERIFY(WriteFile(path, "the first words"));
            break;
        case EChange::SameSizeAndTime: {
            QFile file(path);
            // ReadWrite does not truncate, so the same inode keeps its 15 bytes and each is
            // overwritten by the 15 new ones.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write("other  words ok"), qint64(15));
            // Closing flushes the buffered bytes. Done after the time is set back, that write
            // would move the modification time again.
            file.close();
            QVERIFY(SetModifiedTime(path, modified));
            QCOMPARE(QFileInfo(path).size(), qint64(15));
            // Proves that the time was restored to the nanosecond. Otherwise the row could pass on
            // the modification time alone, while it is meant to leave just the change time
            // different.
            QCOMPARE(Nanoseconds(ModifiedTime(path)), Nanoseconds(modified));
            break;
        }
        case EChange::ReplacedByRename: {
            // Both files exist at once, so they have different inodes although words, size and
            // modification time are equal.
            const QString other = Place(QStringLiteral("other.txt"), "the first words");
            QVERIFY(SetModifiedTime(other, modified));
            // The system's rename replaces an existing target, while QFile::rename refuses to.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
            break;
        }
        case EChange::Deleted:
            QVERIFY(QFile::remove(path));
            break;
    }

    QVERIFY(CFileStamp::Of(path) != first);
    QVERIFY(CFileStamp::OfEntry(path) != first);
    // A deleted file differs by not existing, and the other three changes must still leave a file
    // that exists.
    QCOMPARE(CFileStamp::Of(path).Exists(), change != EChange::Deleted);
}

void TestFileStamp::followsLinksOnlyWhenAsked()
{
    const QString target = Place(QStringLiteral("target.txt"), "words");
    const QString link = m_dir.filePath(QStringLiteral("link.txt"));
    QVERIFY(MakeLink(target, link));
    // Of looks through the link, so it gives the target's own stamp.
    QCOMPARE(CFileStamp::Of(link), CFileStamp::Of(target));
    QVERIFY(CFileStamp::OfEntry(link).Exists());
    // OfEntry describes the link itself, which has its own inode, so it can't equal the stamp of
    // its target.
    QVERIFY(CFileStamp::OfEntry(link) != CFileStamp::OfEntry(target));

    // A link to nothing is an entry of its own, but no file.
    QVERIFY(QFile::remove(target));
    QVERIFY(!CFileStamp::Of(link).Exists());
    QVERIFY(CFileStamp::OfEntry(link).Exists());
}

void TestFileStamp::keepsItsStoredForm()
{
    const QString path = Place(QStringLiteral("result.txt"), "recognised words");
    struct stat status {};
    // lstat does not follow links, matching OfEntry, and supplies the expected numbers
    // independently of the class under test.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
    // Records written by earlier runs hold this very form: numbers as decimal text.
    const QJsonObject stored{{QStringLiteral("exists"), true},
                             {QStringLiteral("device"), QString::number(quint64(status.st_dev))},
                             {QStringLiteral("inode"), QString::number(quint64(status.st_ino))},
                             {QStringLiteral("size"), QString::number(status.st_size)},
                             {QStringLiteral("modifiedNs"), QString::number(Nanoseconds(status.st_mtim))},
                             {QStringLiteral("changedNs"), QString::number(Nanoseconds(status.st_ctim))}};
    const CFileStamp stamp = CFileStamp::OfEntry(path);
    // Comparing as text also catches a number stored as a JSON number instead of a string.
    // QJsonObject sorts its keys, so the order of insertion does not matter.
    QCOMPARE(QJsonDocument(stamp.ToJson()).toJson(QJsonDocument::Compact),
             QJsonDocument(stored).toJson(QJsonDocument::Compact));
    QCOMPARE(CFileStamp::FromJson(stored), stamp);
    QCOMPARE(CFileStamp::FromJson(stamp.ToJson()), stamp);
    // A default stamp must survive the round trip too, not just one taken from a real file.
    QCOMPARE(CFileStamp::FromJson(CFileStamp().ToJson()), CFileStamp());

    // Every field counts: a stored stamp that differs in any one is another stamp.
    for (const QString& key : stored.keys()) {
        // Each round starts from a fresh copy, so exactly one field is altered at a time.
        QJsonObject other = stored;
        // The replacement keeps the field's type, so a difference must come from its value. The
        // size, for example, goes from 16, the length of "recognised words", to 1.
        other[key] = key == QLatin1String("exists") ? QJsonValue(false) : QJsonValue(QStringLiteral("1"));
        QVERIFY2(CFileStamp::FromJson(other) != stamp, qPrintable(key));
    }
}

QTEST_GUILESS_MAIN(TestFileStamp)
#include "tst_FileStamp.moc"
