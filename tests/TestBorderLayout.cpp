/*
 * Checks BorderLayout with Stub children that have fixed preferred sizes and count how often they
 * are measured. Each child names its region through BorderData set as its layout data. The tests
 * compare preferred sizes, placed geometries and measurement counts, which shows when the layout
 * reuses cached sizes and when a flush, or Qt's invalidate, makes it measure again. The last tests
 * show real windows so that Qt drives the layout itself.
 */
#include "BorderLayout.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTest>

namespace {

// A child whose preferred size is fixed, counting how often it is measured.
class Stub : public QWidget
{
public:
    Stub(QWidget *parent, QSize hint, Qt::WindowFlags flags = {})
        : QWidget(parent, flags), hint(hint)
    {
        // A geometry no placement in these tests produces, to see an untouched child.
        setGeometry(1, 2, 3, 4);
    }
    QSize sizeHint() const override
    {
        // Counted on each call, so a test can tell cached sizes from a fresh measurement.
        ++measured;
        return hint;
    }
    QSize hint;
    mutable int measured = 0;
};

// What Stub sets in its constructor: a child that still has it was never placed by the layout.
const QRect untouched(1, 2, 3, 4);

// The region a control's BorderData names, or nullopt when it carries none.
std::optional<int> regionOf(const QWidget *control)
{
    const QVariant data = getLayoutData(control);
    // Only a QVariant holding BorderData counts; a plain int naming a region gives nullopt.
    if (data.metaType() != QMetaType::fromType<BorderLayout::BorderData>())
        return std::nullopt;
    return data.value<BorderLayout::BorderData>().region;
}

void tag(QWidget *control, int region)
{
    setLayoutData(control, QVariant::fromValue(BorderLayout::BorderData(region)));
}

// A hidden composite with the layout set on it and the client area (5, 7) 300 x 200.
struct Composite
{
    QWidget widget;
    BorderLayout *layout = new BorderLayout;
    const QRect clientArea { 5, 7, 300, 200 };

    Composite()
    {
        widget.setLayout(layout);
        // Margins of 5 left and 7 top in a 305 x 207 widget leave exactly clientArea.
        widget.setContentsMargins(5, 7, 0, 0);
        widget.resize(305, 207);
    }
    Stub *add(int region, QSize hint)
    {
        // The layout does not see a new child at once: it picks it up when it next measures
        // afresh, as cache shows.
        auto *stub = new Stub(&widget, hint);
        tag(stub, region);
        return stub;
    }
    // -1 for both hints asks for the preferred size; flush makes the layout measure its children
    // again.
    QSize preferred(bool flush = false) { return layout->computeSize(&widget, -1, -1, flush); }
    void place(bool flush = false) { layout->layout(&widget, flush); }
};

} // namespace

class TestBorderLayout : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void arrangements_data();
    void arrangements();
    void hints_data();
    void hints();
    void cache_data();
    void cache();
    void qtCallsFlushAfterInvalidate();
    void lastOfOneRegionHoldsIt();
    void passedOver_data();
    void passedOver();
    void retaggedChildHoldsBothRegions();
    void clientAreaTooSmall();
    void destroyedChildIsPassedOver();
    void addWidgetJoinsTheComposite();
    void removedWidgetLeaves();
    void talkWindowWithRealWidgets();
};

void TestBorderLayout::init()
{
    // Qt says nothing about any placement, a negative or overlapping one included.
    QTest::failOnWarning(QRegularExpression("."));
}

void TestBorderLayout::arrangements_data()
{
    QTest::addColumn<QList<int>>("regions"); // of the children, in creation order
    QTest::addColumn<QList<QSize>>("hints");
    QTest::addColumn<QSize>("preferred");
    QTest::addColumn<QList<QRect>>("bounds");

    using B = BorderLayout;
    QTest::newRow("no children") << QList<int>() << QList<QSize>() << QSize(0, 0) << QList<QRect>();
    QTest::newRow("centre only") << QList<int> { B::CENTER } << QList<QSize> { { 120, 80 } }
                                 << QSize(120, 80) << QList<QRect> { { 5, 7, 300, 200 } };
    // Width is the wider of centre and south and height is their sum, 150 x 100. South keeps its
    // 20 rows at the bottom, y = 7 + 200 - 20 = 187, and the centre gets the other 180.
    QTest::newRow("talk window, south widest")
        << QList<int> { B::CENTER, B::SOUTH } << QList<QSize> { { 120, 80 }, { 150, 20 } }
        << QSize(150, 100) << QList<QRect> { { 5, 7, 300, 180 }, { 5, 187, 300, 20 } };
    // QWidget's own hint, (-1, -1), says "no preference".
    QTest::newRow("south without preference")
        << QList<int> { B::CENTER, B::SOUTH } << QList<QSize> { { 120, 80 }, { -1, -1 } }
        << QSize(120, 80) << QList<QRect> { { 5, 7, 300, 200 }, { 5, 207, 300, 0 } };
    // Created out of region order; the middle row is 15 + 260 + 25 wide, 170 high.
    const QList<int> five { B::WEST, B::EAST, B::CENTER, B::SOUTH, B::NORTH };
    // North, 10 high at the top, and south, 20 high at the bottom, leave a middle row 170 high
    // from y = 17. West takes 15 from the left, east takes 25 from the right at x = 280, and the
    // centre gets the 260 between.
    const QList<QRect> fiveBounds { { 5, 17, 15, 170 },
                                    { 280, 17, 25, 170 },
                                    { 20, 17, 260, 170 },
                                    { 5, 187, 300, 20 },
                                    { 5, 7, 300, 10 } };
    // Width max(200, 60, 15 + 40 + 25) = 200; height 10 + 20 + max(70, 35, 50) = 100.
    QTest::newRow("all five, north widest, west tallest")
        << five << QList<QSize> { { 15, 70 }, { 25, 35 }, { 40, 50 }, { 60, 20 }, { 200, 10 } }
        << QSize(200, 100) << fiveBounds;
    // Width max(50, 60, 80) = 80; height 10 + 20 + max(30, 60, 50) = 90. The bounds stay the same
    // because north and south keep their heights and west and east their widths.
    QTest::newRow("all five, middle row widest, east tallest")
        << five << QList<QSize> { { 15, 30 }, { 25, 60 }, { 40, 50 }, { 60, 20 }, { 50, 10 } }
        << QSize(80, 90) << fiveBounds;
}

void TestBorderLayout::arrangements()
{
    QFETCH(QList<int>, regions);
    QFETCH(QList<QSize>, hints);
    QFETCH(QSize, preferred);
    QFETCH(QList<QRect>, bounds);

    Composite c;
    QList<Stub *> stubs;
    for (int i = 0; i < regions.size(); ++i)
        stubs.append(c.add(regions[i], hints[i]));

    QCOMPARE(c.preferred(), preferred);
    // computeSize leaves one cached size per region in sizes, indexed by the region constant.
    QVERIFY(c.layout->sizes.has_value());
    for (int region = 0; region < 5; ++region) {
        const int i = regions.indexOf(region);
        // A region nobody holds caches 0 x 0, and a (-1, -1) hint is cached clamped to 0 x 0.
        QCOMPARE((*c.layout->sizes)[region], i < 0 ? QSize(0, 0) : hints[i].expandedTo({ 0, 0 }));
    }
    c.place();
    for (int i = 0; i < stubs.size(); ++i) {
        QCOMPARE(stubs[i]->geometry(), bounds[i]);
        // Once per child in all: place without flush reuses the sizes that computeSize cached.
        QCOMPARE(stubs[i]->measured, 1);
    }
}

void TestBorderLayout::hints_data()
{
    QTest::addColumn<int>("wHint");
    QTest::addColumn<int>("hHint");
    QTest::addColumn<QSize>("expected");

    // A given width replaces the computed 150; the height stays the computed 100.
    QTest::newRow("width 200") << 200 << -1 << QSize(200, 100);
    // 0 counts as a given height, not as no hint.
    QTest::newRow("height 0") << -1 << 0 << QSize(150, 0);
    // Only -1 means no hint: -2 is returned as given.
    QTest::newRow("both -2") << -2 << -2 << QSize(-2, -2);
}

void TestBorderLayout::hints()
{
    QFETCH(int, wHint);
    QFETCH(int, hHint);
    QFETCH(QSize, expected);

    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    Stub *input = c.add(BorderLayout::SOUTH, { 150, 20 });

    QCOMPARE(c.layout->computeSize(&c.widget, wHint, hHint, false), expected);
    QCOMPARE(c.layout->computeSize(&c.widget, wHint, hHint, false), expected);
    // Measured once over both calls even when both hints are given, so the cache is filled either
    // way.
    QCOMPARE(log->measured, 1);
    QCOMPARE(input->measured, 1);
}

void TestBorderLayout::cache_data()
{
    QTest::addColumn<bool>("layoutFirst");
    QTest::newRow("computeSize first") << false;
    QTest::newRow("layout first") << true;
}

void TestBorderLayout::cache()
{
    QFETCH(bool, layoutFirst);

    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    Stub *input = c.add(BorderLayout::SOUTH, { 150, 20 });

    if (layoutFirst)
        c.place();
    else
        c.preferred();
    QCOMPARE(log->measured, 1);
    QCOMPARE(input->measured, 1);

    // Added after the cache was filled: without a flush neither computeSize nor layout sees it, so
    // it is not measured or moved.
    Stub *late = c.add(BorderLayout::NORTH, { 10, 30 });
    QCOMPARE(c.preferred(), QSize(150, 100));
    c.place();
    QCOMPARE(log->measured, 1);
    QCOMPARE(late->measured, 0);
    QCOMPARE(late->geometry(), untouched);

    // A flush measures every held child again and now includes the north child: height 30 + 80 +
    // 20 = 130.
    QCOMPARE(c.preferred(true), QSize(150, 130));
    c.place(true);
    // Each flushing call measures again: one measurement at the start plus one per flush gives 3,
    // and the late child, first seen on the first flush, has 2.
    QCOMPARE(log->measured, 3);
    QCOMPARE(late->measured, 2);
    QCOMPARE(late->geometry(), QRect(5, 7, 300, 30));
    // The centre starts below north's 30 rows and ends above south's 20: 200 - 30 - 20 = 150.
    QCOMPARE(log->geometry(), QRect(5, 37, 300, 150));
}

void TestBorderLayout::qtCallsFlushAfterInvalidate()
{
    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    Stub *input = c.add(BorderLayout::SOUTH, { 150, 20 });
    // The layout adds no margins of its own, so the whole rectangle given to setGeometry is shared
    // out.
    QCOMPARE(c.layout->contentsMargins(), QMargins());

    QCOMPARE(c.layout->sizeHint(), QSize(150, 100));
    // Only the first sizeHint measures; setGeometry then reuses the same sizes.
    QCOMPARE(c.layout->sizeHint(), QSize(150, 100));
    c.layout->setGeometry(QRect(3, 4, 200, 100));
    QCOMPARE(log->measured, 1);
    // South sits at 4 + 100 - 20 = 84, and the centre takes the 80 rows above it.
    QCOMPARE(input->geometry(), QRect(3, 84, 200, 20));
    QCOMPARE(log->geometry(), QRect(3, 4, 200, 80));

    // After invalidate, whichever of setGeometry or sizeHint comes first measures afresh, and the
    // call after it reuses that measurement.
    c.layout->invalidate();
    c.layout->setGeometry(QRect(3, 4, 200, 100));
    c.layout->sizeHint();
    QCOMPARE(log->measured, 2);
    c.layout->invalidate();
    c.layout->sizeHint();
    c.layout->setGeometry(QRect(3, 4, 200, 100));
    QCOMPARE(log->measured, 3);
    // Three measurements each: one for the first sizeHint and one after each invalidate.
    QCOMPARE(input->measured, 3);
}

void TestBorderLayout::lastOfOneRegionHoldsIt()
{
    Composite c;
    Stub *first = c.add(BorderLayout::SOUTH, { 100, 20 });
    Stub *second = c.add(BorderLayout::SOUTH, { 80, 30 });
    Stub *log = c.add(BorderLayout::CENTER, { 50, 50 });

    // Only the second south child counts: width max(80, 50), height 30 + 50.
    QCOMPARE(c.preferred(), QSize(80, 80));
    c.place();
    // The earlier child of the same region is neither measured nor placed.
    QCOMPARE(first->measured, 0);
    QCOMPARE(first->geometry(), untouched);
    QCOMPARE(second->geometry(), QRect(5, 177, 300, 30));
    QCOMPARE(log->geometry(), QRect(5, 7, 300, 170));
}

void TestBorderLayout::passedOver_data()
{
    QTest::addColumn<QVariant>("data");
    QTest::addColumn<bool>("window");

    using B = BorderLayout;
    QTest::newRow("region 5") << QVariant::fromValue(B::BorderData(5)) << false;
    QTest::newRow("region -1") << QVariant::fromValue(B::BorderData(-1)) << false;
    QTest::newRow("no data") << QVariant() << false;
    // An int is not BorderData, so even a value equal to SOUTH is passed over.
    QTest::newRow("an int naming a region") << QVariant(B::SOUTH) << false;
    // A valid tag on a child created as its own window is passed over too.
    QTest::newRow("a child window") << QVariant::fromValue(B::BorderData(B::SOUTH)) << true;
}

void TestBorderLayout::passedOver()
{
    QFETCH(QVariant, data);
    QFETCH(bool, window);

    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    auto *odd = new Stub(&c.widget, { 150, 20 }, window ? Qt::Window : Qt::Widget);
    setLayoutData(odd, data);

    QCOMPARE(c.preferred(), QSize(120, 80));
    c.place();
    QCOMPARE(log->geometry(), c.clientArea);
    QCOMPARE(odd->measured, 0);
    QCOMPARE(odd->geometry(), untouched);
    QCOMPARE(c.layout->count(), 1);
}

void TestBorderLayout::retaggedChildHoldsBothRegions()
{
    Composite c;
    Stub *child = c.add(BorderLayout::SOUTH, { 100, 20 });
    QCOMPARE(c.preferred(), QSize(100, 20));

    tag(child, BorderLayout::CENTER);
    // The flush puts the child in the centre slot yet leaves it in the south slot. It is measured
    // once per slot (1 + 2 = 3), and its height counts twice, 20 + 20.
    QCOMPARE(c.preferred(true), QSize(100, 40));
    QCOMPARE(child->measured, 3);
    QCOMPARE(c.layout->controls[BorderLayout::SOUTH], child);
    QCOMPARE(c.layout->controls[BorderLayout::CENTER], child);
    QCOMPARE(c.layout->count(), 1);
    c.place();
    // It ends with the centre's bounds, which leave a south strip of 20 rows below it.
    QCOMPARE(child->geometry(), QRect(5, 7, 300, 180));
}

void TestBorderLayout::clientAreaTooSmall()
{
    QWidget window;
    window.setLayout(new BorderLayout);
    window.resize(300, 200);
    auto add = [&window](int region, QSize hint) {
        auto *stub = new Stub(&window, hint);
        tag(stub, region);
        return stub;
    };
    Stub *north = add(BorderLayout::NORTH, { 10, 30 });
    Stub *south = add(BorderLayout::SOUTH, { 10, 40 });
    Stub *west = add(BorderLayout::WEST, { 20, 5 });
    Stub *east = add(BorderLayout::EAST, { 25, 5 });
    Stub *centre = add(BorderLayout::CENTER, { 10, 10 });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Shrunk once shown, when the children have been created: Qt would keep a negative
    // size on a created widget.
    window.resize(30, 50);

    // South starts above the bottom of north; east reaches over west; the middle row,
    // 50 - 30 - 40 high and the centre 30 - 45 wide, is empty.
    QTRY_COMPARE(north->geometry(), QRect(0, 0, 30, 30));
    QCOMPARE(south->geometry(), QRect(0, 10, 30, 40));
    QCOMPARE(west->geometry(), QRect(0, 30, 20, 0));
    QCOMPARE(east->geometry(), QRect(5, 30, 25, 0));
    // Negative widths and heights are clamped to zero, so no child is given a negative size.
    QCOMPARE(centre->geometry(), QRect(20, 30, 0, 0));
}

void TestBorderLayout::destroyedChildIsPassedOver()
{
    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    Stub *input = c.add(BorderLayout::SOUTH, { 150, 20 });
    QCOMPARE(c.preferred(), QSize(150, 100));
    delete input;

    // Until the next refresh the cached sizes serve, the destroyed child's among them.
    c.place();
    // The centre still leaves 20 rows for the deleted south child.
    QCOMPARE(log->geometry(), QRect(5, 7, 300, 180));
    // count drops the deleted child at once, before any refresh.
    QCOMPARE(c.layout->count(), 1);
    // A flush measures afresh, and the centre alone gives 120 x 80.
    QCOMPARE(c.preferred(true), QSize(120, 80));
    c.place();
    QCOMPARE(log->geometry(), c.clientArea);
}

void TestBorderLayout::addWidgetJoinsTheComposite()
{
    Composite c;
    auto *plain = new Stub(nullptr, { 120, 80 });
    auto *tagged = new Stub(nullptr, { 150, 20 });
    tag(tagged, BorderLayout::SOUTH);
    c.layout->addWidget(plain);
    c.layout->addWidget(tagged);

    // addWidget makes the widget a child of the layout's widget.
    QCOMPARE(plain->parentWidget(), &c.widget);
    QCOMPARE(tagged->parentWidget(), &c.widget);
    // An untagged widget is given the centre region.
    QCOMPARE(regionOf(plain), BorderLayout::CENTER);
    QCOMPARE(regionOf(tagged), BorderLayout::SOUTH);
    QCOMPARE(c.layout->sizeHint(), QSize(150, 100));
    QCOMPARE(c.layout->count(), 2);
    // Items are listed with the south child before the centre child, not in the order they were
    // added; removedWidgetLeaves finds the same order.
    QCOMPARE(c.layout->itemAt(0)->widget(), tagged);
    QCOMPARE(c.layout->itemAt(1)->widget(), plain);
    QCOMPARE(c.layout->itemAt(2), nullptr);

    // Expects the warning for a non-widget item, which would otherwise fail the test through
    // init's failOnWarning; the spacer is refused and not counted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BorderLayout::addItem: "));
    c.layout->addItem(new QSpacerItem(10, 10));
    QCOMPARE(c.layout->count(), 2);
}

void TestBorderLayout::removedWidgetLeaves()
{
    Composite c;
    Stub *log = c.add(BorderLayout::CENTER, { 120, 80 });
    Stub *input = c.add(BorderLayout::SOUTH, { 150, 20 });
    c.layout->setGeometry(c.clientArea);
    QCOMPARE(c.layout->indexOf(log), 1);

    // Taken out while still a child: it loses its data, or the next refresh would take it back.
    c.layout->removeWidget(input);
    QCOMPARE(c.layout->count(), 1);
    QCOMPARE(regionOf(input), std::nullopt);
    c.layout->setGeometry(c.clientArea);
    QCOMPARE(log->geometry(), c.clientArea);
    // Still only the one measurement made before it was removed.
    QCOMPARE(input->measured, 1);

    // Moved to another parent: it leaves the layout and keeps its data.
    QWidget other;
    log->setParent(&other);
    // Reparenting removes it from the layout at once, without a refresh.
    QCOMPARE(c.layout->count(), 0);
    QCOMPARE(regionOf(log), BorderLayout::CENTER);
    QCOMPARE(c.layout->sizeHint(), QSize(0, 0));
}

void TestBorderLayout::talkWindowWithRealWidgets()
{
    QWidget window;
    window.setLayout(new BorderLayout);
    auto *log = new QPlainTextEdit(&window);
    tag(log, BorderLayout::CENTER);
    auto *input = new QLineEdit(&window);
    tag(input, BorderLayout::SOUTH);
    const QSize logHint = log->sizeHint();
    const int inputHeight = input->sizeHint().height();
    // Real widgets combine like stubs: the wider width hint, and the two heights added.
    QCOMPARE(window.sizeHint(),
             QSize(std::max(logHint.width(), input->sizeHint().width()),
                   logHint.height() + inputHeight));

    window.resize(300, 150);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_COMPARE retries until Qt's own layout pass has placed the children after show.
    QTRY_COMPARE(input->geometry(), QRect(0, 150 - inputHeight, 300, inputHeight));
    QCOMPARE(log->geometry(), QRect(0, 0, 300, 150 - inputHeight));

    window.resize(200, 100);
    QTRY_COMPARE(input->geometry(), QRect(0, 100 - inputHeight, 200, inputHeight));
    QCOMPARE(log->geometry(), QRect(0, 0, 200, 100 - inputHeight));

    // A child whose preferred size changes makes Qt invalidate the layout: measured again.
    QFont font = input->font();
    font.setPointSize(font.pointSize() * 2);
    input->setFont(font);
    const int grown = input->sizeHint().height();
    QVERIFY(grown > inputHeight);
    // The grown south height is taken from the centre's share.
    QTRY_COMPARE(input->geometry(), QRect(0, 100 - grown, 200, grown));
    QCOMPARE(log->geometry(), QRect(0, 0, 200, 100 - grown));
}

QTEST_MAIN(TestBorderLayout)
#include "TestBorderLayout.moc"
