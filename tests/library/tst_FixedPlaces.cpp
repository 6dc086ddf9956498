// The fixed places under the home folder and the names of stills.

#include "library/CapturePaths.h"
#include "library/StillName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

class TestFixedPlaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, and for each row of a table,
    // so a changed HOME does not reach the next one.
    void init();
    void cleanup();

    void placesFollowHomeFolder();
    void withoutHomeThePasswordDatabaseTellsIt_data();
    void withoutHomeThePasswordDatabaseTellsIt();
    void makeSureCaptureFolderExistsCreatesItWithItsParent();
    void makeSureCaptureFolderExistsFailsQuietlyWhereHomeCannotTakeIt_data();
    void makeSureCaptureFolderExistsFailsQuietlyWhereHomeCannotTakeIt();

    void stillFileName_data();
    void stillFileName();
    void stillPathIsInCaptureFolder();
    void stillInTheSameSecondDoesNotReplaceTheFirst();

private:
    void PointHomeAt(const QString& path);

    // One folder serves all the tests. Those that need a home of their own take a subfolder with a
    // distinct name, which leaves the top level free for the test that creates the capture folder
    // there.
    QTemporaryDir m_sandbox;
    QByteArray m_originalHome;
};

void TestFixedPlaces::init()
{
    QVERIFY(m_sandbox.isValid());
    m_originalHome = qgetenv("HOME");
}

void TestFixedPlaces::cleanup()
{
    qputenv("HOME", m_originalHome);
}

void TestFixedPlaces::PointHomeAt(const QString& path)
{
    // The path is encoded as file names are, so that a home with Chinese characters reads back
    // unchanged.
    qputenv("HOME", QFile::encodeName(path));
    // Checks that Qt sees the new home at once. QDir::homePath returns a cleaned path, so the one
    // given must have no trailing slash.
    QCOMPARE(QDir::homePath(), path);
}

void TestFixedPlaces::placesFollowHomeFolder()
{
    // The name mixes Chinese characters and a space, and the folder is never created: the places
    // are worked out as text without needing to exist.
    const QString home = m_sandbox.filePath(QStringLiteral("用户 one"));
    PointHomeAt(home);

    QCOMPARE(ScannerFolder(), home + QStringLiteral("/Kelvora数码扫描仪/"));
    QCOMPARE(CaptureFolder(), home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片/"));
    QCOMPARE(CaptureFolderWithoutSlash(), home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片"));
    QCOMPARE(RecognitionTempImagePath(), home + QStringLiteral("/Kelvora数码扫描仪/temp.jpg"));
    // The recognition program is installed system-wide, so its path does not move with the home
    // folder.
    QCOMPARE(RecognitionProgramPath(), QStringLiteral("/usr/bin/tesseract"));

    // A second home in the same process shows that the paths are worked out anew and not kept from
    // the first call.
    const QString otherHome = m_sandbox.filePath(QStringLiteral("two"));
    PointHomeAt(otherHome);
    QCOMPARE(CaptureFolder(), otherHome + QStringLiteral("/Kelvora数码扫描仪/拍摄图片/"));
}

void TestFixedPlaces::withoutHomeThePasswordDatabaseTellsIt_data()
{
    QTest::addColumn<bool>("unset");
    QTest::newRow("HOME empty") << false;
    QTest::newRow("HOME unset") << true;
}

void TestFixedPlaces::withoutHomeThePasswordDatabaseTellsIt()
{
    QFETCH(bool, unset);
    const passwd* user = ::getpwuid(::getuid());
    QVERIFY(user && user->pw_dir);
    // Copied out at once, because getpwuid returns static storage that a later call may overwrite.
    // Cleaning drops a trailing slash, which would otherwise be doubled in the expected paths.
    const QString recorded = QDir::cleanPath(QFile::decodeName(user->pw_dir));
    // With "/" as home, the expected text built below would begin with two slashes.
    if (recorded == QDir::rootPath())
        QSKIP("this user's recorded home is the root folder itself");
    if (unset)
        qunsetenv("HOME");
    else
        qputenv("HOME", QByteArray());

    // Only text is compared here, so nothing is created in the user's real home.
    QCOMPARE(ScannerFolder(), recorded + QStringLiteral("/Kelvora数码扫描仪/"));
    QCOMPARE(CaptureFolder(), recorded + QStringLiteral("/Kelvora数码扫描仪/拍摄图片/"));
}

void TestFixedPlaces::makeSureCaptureFolderExistsCreatesItWithItsParent()
{
    PointHomeAt(m_sandbox.path());
    // Without this check the test could pass on a folder left by another test instead of one the
    // call made.
    QVERIFY(!QDir(ScannerFolder()).exists());

    QVERIFY(MakeSureCaptureFolderExists());
    QVERIFY(QDir(ScannerFolder()).exists());
    QVERIFY(QDir(CaptureFolder()).exists());

    // A folder that is already there, with pictures of an earlier run, is left as it is.
    const QString earlierStill = CaptureFolder() + QStringLiteral("09050706152011.jpg");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QVERIFY(QFile(earlierStill).open(QIODevice::WriteOnly));
    // An existing folder counts as success, so callers can ask before each use.
    QVERIFY(MakeSureCaptureFolderExists());
    QVERIFY(QFile::exists(earlierStill));
}

void TestFixedPlaces::makeSureCaptureFolderExistsFailsQuietlyWhereHomeCannotTakeIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("home is a plain file") << "file";
    QTest::newRow("home on a file system that takes no folders") << "proc";
    QTest::newRow("home without write permission") << "read-only";
}

void TestFixedPlaces::makeSureCaptureFolderExistsFailsQuietlyWhereHomeCannotTakeIt()
{
    QFETCH(QString, kind);
    QString home;
    if (kind == QLatin1String("file")) {
        home = m_sandbox.filePath(QStringLiteral("not-a-folder"));
        // A plain file stands where the home folder should be, so no folder can be made below it.
        QVERIFY(QFile(home).open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("proc")) {
        // This folder exists, but the kernel refuses new folders in it, even to the superuser.
        home = QStringLiteral("/proc/self");
    } else {
        if (geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        home = m_sandbox.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(home));
        // Reading and entering stay allowed, so the missing write permission is the one thing that
        // stops the creation.
        QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner));
    }
    PointHomeAt(home);

    QVERIFY(!MakeSureCaptureFolderExists());
    QVERIFY(!QDir(CaptureFolder()).exists());
    // Gives the owner write permission back on the locked folder. The result is not checked, since
    // the other rows do not depend on it.
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFixedPlaces::stillFileName_data()
{
    QTest::addColumn<QDateTime>("takenAt");
    QTest::addColumn<QString>("name");
    // The name is hour, minute, second, month, day, year: 09 05 07 06 15 2011. The month comes
    // before the day, so names do not sort by date.
    QTest::newRow("09:05:07 on 15 June 2011")
        << QDateTime(QDate(2011, 6, 15), QTime(9, 5, 7)) << "09050706152011.jpg";
    // Midnight is hour 00, and zeros at the front are kept.
    QTest::newRow("midnight on 1 January")
        << QDateTime(QDate(2024, 1, 1), QTime(0, 0, 0)) << "00000001012024.jpg";
    QTest::newRow("last second of the year")
        << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << "23595912312023.jpg";
    // Each field is padded to two digits, which keeps the name at 14 digits: 01 02 03, then 03 04
    // for 4 March, then 2005.
    QTest::newRow("single-digit fields everywhere")
        << QDateTime(QDate(2005, 3, 4), QTime(1, 2, 3)) << "01020303042005.jpg";
    QTest::newRow("milliseconds are dropped, not rounded")
        << QDateTime(QDate(2011, 6, 15), QTime(9, 5, 7, 999)) << "09050706152011.jpg";
}

void TestFixedPlaces::stillFileName()
{
    QFETCH(QDateTime, takenAt);
    QFETCH(QString, name);
    QCOMPARE(StillFileName(takenAt), name);
}

void TestFixedPlaces::stillPathIsInCaptureFolder()
{
    // This home is never created, so no still can be in the way and the plain name is expected.
    const QString home = m_sandbox.filePath(QStringLiteral("empty home"));
    PointHomeAt(home);
    const QDateTime takenAt(QDate(2011, 6, 15), QTime(9, 5, 7));
    QCOMPARE(StillPath(takenAt), home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片/09050706152011.jpg"));
}

void TestFixedPlaces::stillInTheSameSecondDoesNotReplaceTheFirst()
{
    const QString home = m_sandbox.filePath(QStringLiteral("busy home"));
    PointHomeAt(home);
    QVERIFY(MakeSureCaptureFolderExists());
    const QDateTime takenAt(QDate(2011, 6, 15), QTime(9, 5, 7));
    const QString folder = home + QStringLiteral("/Kelvora数码扫描仪/拍摄图片/");
    // Takes the plain name and the first numbered one. Empty files are enough, as it is the name
    // being taken that counts.
    for (const char* taken : {"09050706152011.jpg", "09050706152011-2.jpg"}) {
        QFile still(folder + QLatin1String(taken));
        QVERIFY(still.open(QIODevice::WriteOnly));
    }
    // Numbering starts at 2 for the second still, so with two names taken the third gets -3.
    QCOMPARE(StillPath(takenAt), folder + QStringLiteral("09050706152011-3.jpg"));
    // Another second is not affected.
    QCOMPARE(StillPath(takenAt.addSecs(1)), folder + QStringLiteral("09050806152011.jpg"));
}

QTEST_GUILESS_MAIN(TestFixedPlaces)
#include "tst_FixedPlaces.moc"
