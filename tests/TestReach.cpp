/*
 * Checks placeWithinReach, which takes a wanted place, the window's rectangle relative to that
 * place, the part of the window that can be grabbed and the available screen rectangles, and
 * returns where the window should go. The rows fall into three groups. In the first, the place is
 * kept because enough of the grabbable part lies on some screen. In the second, the window is
 * pulled back so that all of it fits the nearest screen. In the last, there are no screens or
 * nothing to grab, and the place is left as given.
 */
#include "Reach.h"

#include <QtTest>

#include <limits>

namespace {

// Her window: a body in the middle and one column down the left edge, which is too thin to
// grab by itself.
const QRect HER(0, 0, 200, 280);
// The grabbable body starts 40 pixels in from the window's left and top edges. At x = 1275 it
// would begin at 1315, past a 1280-wide screen.
const QRegion BODY(40, 40, 120, 200);
// The one-pixel column at x = 0 runs the window's full height.
const QRegion OUTLINE = BODY + QRegion(0, 0, 1, 280);
// The talk window with its frame; only its title bar moves it.
const QRect TALK(0, 0, 300, 150);
// Only the top 20 rows of TALK are grabbable, so the window moves if those rows leave the screen,
// even while the rest of it shows.
const QRegion TITLE_BAR(0, 0, 300, 20);

const QList<QRect> ONE = { QRect(0, 0, 1280, 800) };
// A large monitor and a smaller one to its right, tops aligned.
const QList<QRect> TWO = { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 800) };
// The primary monitor, and one to its left at negative coordinates.
const QList<QRect> LEFT = { QRect(0, 0, 1920, 1080), QRect(-1280, 200, 1280, 800) };

} // namespace

class TestReach : public QObject
{
    Q_OBJECT

private slots:
    void placeWithinReach_data();
    void placeWithinReach();
};

void TestReach::placeWithinReach_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRegion>("grabbable");
    QTest::addColumn<QList<QRect>>("available");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QPoint>("expected");

    const int MAX = std::numeric_limits<int>::max();
    const int MIN = std::numeric_limits<int>::min();

    // Kept exactly.
    QTest::newRow("on screen") << HER << OUTLINE << ONE << QPoint(500, 300) << QPoint(500, 300);
    // The body spans x = -60 to 59 here, so 60 of its columns stay visible and the place is kept.
    QTest::newRow("partly off the left edge")
        << HER << OUTLINE << ONE << QPoint(-100, 300) << QPoint(-100, 300);
    QTest::newRow("partly off the bottom edge")
        << HER << OUTLINE << ONE << QPoint(500, 700) << QPoint(500, 700);
    QTest::newRow("on the second monitor")
        << HER << OUTLINE << TWO << QPoint(2500, 300) << QPoint(2500, 300);
    QTest::newRow("on a monitor to the left, at negative coordinates")
        << HER << OUTLINE << LEFT << QPoint(-1000, 400) << QPoint(-1000, 400);
    QTest::newRow("across the border of two monitors")
        << HER << OUTLINE << TWO << QPoint(1850, 300) << QPoint(1850, 300);
    QTest::newRow("title bar at the top edge")
        << TALK << TITLE_BAR << ONE << QPoint(200, 0) << QPoint(200, 0);
    QTest::newRow("title bar partly off the left edge")
        << TALK << TITLE_BAR << ONE << QPoint(-40, 150) << QPoint(-40, 150);
    // A grabbable region only 10 pixels wide is kept when all of it is visible, so thinness alone
    // does not force a move.
    QTest::newRow("an outline thinner than a grab, wholly on screen")
        << HER << QRegion(90, 0, 10, 280) << ONE << QPoint(500, 300) << QPoint(500, 300);

    // Brought back inside the nearest screen.
    QTest::newRow("beyond the right edge")
        << HER << OUTLINE << ONE << QPoint(1500, 300) << QPoint(1080, 300);
    // Fitting the whole window gives 800 - 280 = 520, just as 1280 - 200 = 1080 in the row above.
    QTest::newRow("beyond the bottom edge")
        << HER << OUTLINE << ONE << QPoint(500, 900) << QPoint(500, 520);
    QTest::newRow("beyond the left edge")
        << HER << OUTLINE << ONE << QPoint(-190, 300) << QPoint(0, 300);
    QTest::newRow("beyond the top edge")
        << HER << OUTLINE << ONE << QPoint(500, -250) << QPoint(500, 0);
    QTest::newRow("written on a larger monitor")
        << HER << OUTLINE << ONE << QPoint(2000, 1000) << QPoint(1080, 520);
    QTest::newRow("farthest corners")
        << HER << OUTLINE << ONE << QPoint(MAX, MIN) << QPoint(1080, 0);
    QTest::newRow("nearest corner") << HER << OUTLINE << ONE << QPoint(MIN, MAX) << QPoint(0, 520);
    QTest::newRow("a sliver of the window, none of her outline")
        << HER << BODY << ONE << QPoint(1275, 300) << QPoint(1080, 300);
    // Only x = 1279 of the column is on screen, which does not count as within reach, so the
    // window is fitted at 1280 - 200 = 1080.
    QTest::newRow("one column of her outline")
        << HER << OUTLINE << ONE << QPoint(1279, 300) << QPoint(1080, 300);
    QTest::newRow("her body above the top edge, the column below it")
        << HER << OUTLINE << ONE << QPoint(500, -245) << QPoint(500, 0);
    QTest::newRow("title bar partly above the top edge")
        << TALK << TITLE_BAR << ONE << QPoint(200, -5) << QPoint(200, 0);
    QTest::newRow("window on screen, title bar above it")
        << TALK << TITLE_BAR << ONE << QPoint(200, -60) << QPoint(200, 0);
    // Rows 790 to 799 of the title bar are visible, yet the window still moves up to 800 - 150 =
    // 650.
    QTest::newRow("title bar a few rows above the bottom edge")
        << TALK << TITLE_BAR << ONE << QPoint(200, 790) << QPoint(200, 650);
    // Neither monitor holds the window. Fitting it into the nearer, larger one gives x = 1920 -
    // 200 = 1720 and y = 1080 - 280 = 800.
    QTest::newRow("in the gap below the smaller monitor, nearer the larger")
        << HER << OUTLINE << TWO << QPoint(2000, 900) << QPoint(1720, 800);
    QTest::newRow("in the gap below the smaller monitor, nearer the smaller")
        << HER << OUTLINE << TWO << QPoint(2600, 850) << QPoint(2600, 520);
    QTest::newRow("off the monitor to the left")
        << HER << OUTLINE << LEFT << QPoint(-1500, 300) << QPoint(-1280, 300);
    // A window bigger than the screen is put at the screen's top-left corner.
    QTest::newRow("larger than the screen") << QRect(0, 0, 2000, 1200) << QRegion(0, 0, 2000, 1200)
                                            << ONE << QPoint(1270, 790) << QPoint(0, 0);
    // The window is offset by (-10, -30) from its place, so fitting gives 1280 - 300 + 10 = 990
    // and 800 - 150 + 30 = 680.
    QTest::newRow("a window whose place is not its top-left corner")
        << QRect(-10, -30, 300, 150) << QRegion(-10, -30, 300, 20) << ONE << QPoint(2000, 1000)
        << QPoint(990, 680);

    // Nothing to decide by.
    QTest::newRow("no screen") << HER << OUTLINE << QList<QRect>() << QPoint(2000, 1000)
                               << QPoint(2000, 1000);
    QTest::newRow("nothing to grab")
        << HER << QRegion() << ONE << QPoint(2000, 1000) << QPoint(2000, 1000);
}

void TestReach::placeWithinReach()
{
    QFETCH(QRect, window);
    QFETCH(QRegion, grabbable);
    QFETCH(QList<QRect>, available);
    QFETCH(QPoint, wanted);
    QFETCH(QPoint, expected);
    QCOMPARE(::placeWithinReach(wanted, window, grabbable, available), expected);
}

QTEST_GUILESS_MAIN(TestReach)
#include "TestReach.moc"
