// The picture list: added to only, in order, duplicates kept, paths exactly as given; a
// picture made from another goes next to it.

#include "library/PictureList.h"

#include <QtTest>

class TestPictureList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepsEveryPathInOrderAsGiven();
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
}

void TestPictureList::insertedPictureStandsNextToItsOriginal()
{
    CPictureList pictures;
    for (const char* name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"})
        pictures.Append(QString::fromUtf8(name));
    pictures.Insert(1, QStringLiteral("/p/a-增强.jpg"));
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
