// The picture list: in order, duplicates kept, paths exactly as given; entries inserted,
// taken out and moved together as the strip's items are.

#include "library/PictureList.h"

#include <QtTest>

// Puts CPictureList through appending, inserting, removing, moving and clearing, and compares the
// order that results. A move names its place as the position before which the rows go, counted in
// the list as it stands before any row is taken out. The moved rows land side by side in list
// order, whatever order they were given in. MovedTo() works out the first landing position from
// the rows and the place alone, and Move() must return the same.
class TestPictureList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsEveryPathInOrderAsGiven();
    void moveTakesRowsTogetherBeforeThePlace_data();
    void moveTakesRowsTogetherBeforeThePlace();
    void insertAndRemoveKeepTheOthersInOrder();
    void insertedPictureStandsNextToItsOriginal();
};

void TestPictureList::keepsEveryPathInOrderAsGiven()
{
    // Three stills, then an import from elsewhere, then the first still announced again
    // (as a second still taken within the same second is).
    const QStringList added = {
        QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011.jpg"),
        QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050806152011.jpg"),
        QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09051006152011.jpg"),
        QStringLiteral("/media/u/旧 照片//scans/../page \"1\".BMP"),
        QStringLiteral("/home/u/Kelvora数码扫描仪/拍摄图片/09050706152011.jpg"),
    };
    CPictureList pictures;
    QCOMPARE(pictures.Count(), 0);
    for (const QString& path : added)
        pictures.Append(path);

    QCOMPARE(pictures.Count(), added.size());
    for (qsizetype i = 0; i < added.size(); ++i)
        QCOMPARE(pictures.At(i), added.at(i));
    // A repeated path is an entry of its own, so the lookup gives both positions.
    QCOMPARE(pictures.IndexesOf(added.first()), (QList<qsizetype>{0, 4}));
}

void TestPictureList::moveTakesRowsTogetherBeforeThePlace_data()
{
    QTest::addColumn<QList<qsizetype>>("rows");
    QTest::addColumn<qsizetype>("before");
    QTest::addColumn<QString>("order");
    QTest::addColumn<qsizetype>("first");
    // Six pictures a to f.
    QTest::newRow("one forward") << QList<qsizetype>{1} << qsizetype(4) << "acdbef" << qsizetype(3);
    // Place 1 lies before the row taken out and stays 1; in the case above, taking out row 1
    // lowers place 4 to 3.
    QTest::newRow("one back") << QList<qsizetype>{4} << qsizetype(1) << "aebcdf" << qsizetype(1);
    QTest::newRow("to the end") << QList<qsizetype>{0} << qsizetype(6) << "bcdefa" << qsizetype(5);
    QTest::newRow("to the start") << QList<qsizetype>{5} << qsizetype(0) << "fabcde" << qsizetype(0);
    // All three rows lie before 6, so they land at 6 - 3 = 3, behind b, d and f, and as a, c, e.
    QTest::newRow("scattered, given out of order")
        << QList<qsizetype>{4, 0, 2} << qsizetype(6) << "bdface" << qsizetype(3);
    // Only row 0 lies before 3, so the pair lands at 3 - 1 = 2, behind b and c.
    QTest::newRow("scattered into their midst")
        << QList<qsizetype>{0, 5} << qsizetype(3) << "bcafde" << qsizetype(2);
    // The place is itself one of the moved rows. Row 2 alone lies before it, so 3 - 1 = 2 and
    // nothing changes.
    QTest::newRow("onto itself") << QList<qsizetype>{2, 3} << qsizetype(3) << "abcdef" << qsizetype(2);
}

void TestPictureList::moveTakesRowsTogetherBeforeThePlace()
{
    QFETCH(QList<qsizetype>, rows);
    QFETCH(qsizetype, before);
    QFETCH(QString, order);
    QFETCH(qsizetype, first);
    CPictureList pictures;
    // One letter for each path, so that joining the paths spells the order.
    for (const QChar name : QStringLiteral("abcdef"))
        pictures.Append(name);
    QCOMPARE(MovedTo(rows, before), first);
    QCOMPARE(pictures.Move(rows, before), first);
    QCOMPARE(pictures.Paths().join(QString()), order);
}

void TestPictureList::insertAndRemoveKeepTheOthersInOrder()
{
    CPictureList pictures;
    for (const QChar name : QStringLiteral("abc"))
        pictures.Append(name);
    pictures.RemoveAt(1);
    pictures.Insert(0, QStringLiteral("x"));
    // Count() is a valid place and means the end: x a c becomes x a c y.
    pictures.Insert(pictures.Count(), QStringLiteral("y"));
    QCOMPARE(pictures.Paths(), (QStringList{"x", "a", "c", "y"}));
    pictures.Clear();
    QCOMPARE(pictures.Count(), 0);
}

void TestPictureList::insertedPictureStandsNextToItsOriginal()
{
    CPictureList pictures;
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"})
        pictures.Append(QString::fromUtf8(name));
    pictures.Insert(1, QStringLiteral("/p/a-增强.jpg"));
    // The first insertion moved c from 2 to 3, so its neighbour goes to 4, by now the end of the
    // list.
    pictures.Insert(4, QStringLiteral("/p/c-增强.jpg"));
    const QStringList expected = {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/a-增强.jpg"),
                                  QStringLiteral("/p/b.jpg"), QStringLiteral("/p/c.jpg"),
                                  QStringLiteral("/p/c-增强.jpg")};
    QCOMPARE(pictures.Count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        QCOMPARE(pictures.At(i), expected.at(i));
}

QTEST_GUILESS_MAIN(TestPictureList)
#include "tst_PictureList.moc"
