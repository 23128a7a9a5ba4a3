#include "Shape.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

const QRgb KEY = qRgb(0x12, 0x34, 0x56);
const QRgb INK = qRgb(0x80, 0x20, 0x40);

// A picture of the key colour with the given pixels in ink.
QImage picture(int width, int height, const QList<QRect> &ink,
               QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, format);
    image.fill(KEY);
    for (const QRect &r : ink)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                image.setPixel(x, y, INK);
    return image;
}

quint32 rawValue(const QImage &image, int x, int y)
{
    return image.colorCount() > 0 ? quint32(image.pixelIndex(x, y)) : image.pixel(x, y) & 0xFFFFFF;
}

// The column rule as plainly as it can be said: every run of pixels that differ from the
// top-left one, column by column, added to the region one rectangle at a time.
QRegion columnRuns(const QImage &image)
{
    QRegion region;
    const quint32 key = rawValue(image, 0, 0);
    for (int x = 0; x < image.width(); ++x) {
        int s = 0;
        for (int y = 0; y < image.height(); ++y) {
            if (rawValue(image, x, y) == key) {
                if (s != y)
                    region += QRect(x, s, 1, y - s);
                s = y + 1;
            }
        }
        if (rawValue(image, x, image.height() - 1) != key)
            region += QRect(x, s, 1, image.height() - s);
    }
    return region;
}

// Rows of random runs: long enough to cross whole blocks of the fast path, with every
// length down to a single pixel, in a few values that include the key's.
QImage randomPicture(QRandomGenerator &random, QImage::Format format)
{
    const int width = random.bounded(1, 200);
    const int height = random.bounded(1, 60);
    QImage image(width, height, format);
    const bool indexed = format == QImage::Format_Indexed8;
    if (indexed)
        image.setColorTable({ KEY, INK, KEY, qRgb(1, 2, 3) }); // index 2: the key's colour
    const QRgb values[] = { KEY, INK, KEY | 0xFF000000, qRgba(0x12, 0x34, 0x56, 0), qRgb(9, 9, 9) };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width;) {
            const int run = random.bounded(1, 80);
            const int value = random.bounded(4);
            for (int end = qMin(width, x + run); x < end; ++x) {
                if (indexed)
                    image.setPixel(x, y, uint(value));
                else
                    image.setPixel(x, y, values[value]);
            }
        }
    }
    return image;
}

} // namespace

class TestShape : public QObject
{
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void indexedPictureKeysByIndex_data();
    void indexedPictureKeysByIndex();
    void matchesColumnRuns_data();
    void matchesColumnRuns();
};

void TestShape::rule_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRegion>("expected");

    QTest::newRow("full column") << picture(2, 5, { QRect(1, 0, 1, 5) }) << QRegion(1, 0, 1, 5);
    QTest::newRow("empty column between") << picture(3, 5, { QRect(0, 1, 1, 4), QRect(2, 0, 1, 5) })
                                          << (QRegion(0, 1, 1, 4) + QRegion(2, 0, 1, 5));
    QTest::newRow("runs ending inside and at the bottom edge")
        << picture(2, 40, { QRect(1, 10, 1, 10), QRect(1, 30, 1, 10) })
        << (QRegion(1, 10, 1, 10) + QRegion(1, 30, 1, 10));

    QTest::newRow("across a 64-pixel boundary to the right edge")
        << picture(128, 2, { QRect(60, 0, 68, 2) }) << QRegion(60, 0, 68, 2);

    // Wider than 64 pixels, here and below, to go through both the whole chunks and the rest.
    QImage leastDifference = picture(66, 1, {});
    leastDifference.setPixel(1, 0, KEY ^ 1);
    leastDifference.setPixel(65, 0, KEY ^ 0x010000);
    QTest::newRow("least difference")
        << leastDifference << (QRegion(1, 0, 1, 1) + QRegion(65, 0, 1, 1));

    QTest::newRow("only the top-left pixel keyed")
        << picture(4, 3, { QRect(1, 0, 3, 3), QRect(0, 1, 1, 2) })
        << (QRegion(0, 0, 4, 3) - QRegion(0, 0, 1, 1));
    QTest::newRow("all keyed") << picture(5, 4, {}) << QRegion();
    QTest::newRow("1x1") << picture(1, 1, {}) << QRegion();
    QTest::newRow("no picture") << QImage() << QRegion();

    QImage alpha = picture(67, 1, {}, QImage::Format_ARGB32);
    alpha.setPixel(1, 0, qRgba(0x12, 0x34, 0x56, 0x00)); // transparent key colour: keyed
    alpha.setPixel(2, 0, qRgba(0x12, 0x34, 0x57, 0x00)); // transparent other colour: shape
    alpha.setPixel(3, 0, qRgba(0x12, 0x34, 0x56, 0x80));
    alpha.setPixel(65, 0, qRgba(0x12, 0x34, 0x56, 0x00));
    alpha.setPixel(66, 0, qRgba(0x12, 0x34, 0x57, 0x00));
    QTest::newRow("alpha ignored") << alpha << (QRegion(2, 0, 1, 1) + QRegion(66, 0, 1, 1));

    QImage rgb888 = picture(3, 2, { QRect(2, 0, 1, 2) }, QImage::Format_RGB888);
    QTest::newRow("other pixel format") << rgb888 << QRegion(2, 0, 1, 2);
}

void TestShape::rule()
{
    QFETCH(QImage, image);
    QFETCH(QRegion, expected);
    QCOMPARE(buildShape(image), expected);
}

void TestShape::indexedPictureKeysByIndex_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("Indexed8") << QImage::Format_Indexed8;
    QTest::newRow("Mono") << QImage::Format_Mono;
    QTest::newRow("MonoLSB") << QImage::Format_MonoLSB;
}

void TestShape::indexedPictureKeysByIndex()
{
    QFETCH(QImage::Format, format);
    // Both indices show the same colour: only the index tells them apart.
    QImage image(70, 2, format);
    image.setColorTable({ KEY, KEY });
    image.fill(0);
    for (int x = 3; x < 68; ++x)
        image.setPixel(x, 1, 1);
    QCOMPARE(buildShape(image), QRegion(3, 1, 65, 1));
}

void TestShape::matchesColumnRuns_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("ARGB32_Premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("Indexed8") << QImage::Format_Indexed8;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888;
}

void TestShape::matchesColumnRuns()
{
    QFETCH(QImage::Format, format);
    QRandomGenerator random(20240501);
    for (int i = 0; i < 25; ++i) {
        const QImage image = randomPicture(random, format);
        // QRegion compares rectangle lists: equal only for the same pixels in Qt's own
        // banded form, which every later region operation relies on.
        QCOMPARE(buildShape(image), columnRuns(image));
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_GUILESS_MAIN(TestShape)
#include "TestShape.moc"
