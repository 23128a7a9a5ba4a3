/*
 * Drives TalkShell against a mediator that counts its save requests. The tests check that each
 * Move event reaching the shell window asks for one save and that other events change nothing.
 * They also check where the window opens, how it behaves when reopened or closed, and that dispose
 * releases it. Before each test, init builds a fresh mediator and TalkShell and puts a MoveCounter
 * filter on the shell, so saves can be compared with the moves the window really received. Tests
 * that show the window go through open, which waits for the window to be exposed at its 300 x 150
 * frame size.
 */
#include "Mediator.h"
#include "TalkShell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Counts calls to notifyToChangeConfig in saves, so a test can read the number of save requests
// directly.
class RecordingMediator : public Mediator
{
public:
    int saves = 0;
    void notifyToChangeConfig() override { ++saves; }
};

// Counts the Move events that reach a window, whoever caused them.
class MoveCounter : public QObject
{
public:
    int moves = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Adds 1 for each Move event and returns false, so the event still reaches the shell's own
        // handling.
        moves += event->type() == QEvent::Move;
        return false;
    }
};

// This is the frame size that open waits for, and opensWithinReach_data uses it to compute the
// last place where the window fits.
const QSize OUTER(300, 150);

// Waits for ACTUAL to equal EXPECTED, then compares them: a failure costs the deadline alone
// (QTRY_COMPARE goes on waiting twice as long to tell whether more time would have done).
#define WAIT_COMPARE(actual, expected) \
    do { \
        if (!QTest::qWaitFor([&] { return (actual) == (expected); }, 5000)) \
            QCOMPARE(actual, expected); \
    } while (false)

// A failed check inside a helper returns from the helper only: end the test there as well.
#define CHECKED(call) \
    do { \
        call; \
        if (QTest::currentTestFailed()) \
            return; \
    } while (false)

// Lists the shown top-level widgets, so a test can check that a second open adds no window.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            windows << widget;
    return windows;
}

} // namespace

class TestTalkShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyMoveEventSavesOnce_data();
    void everyMoveEventSavesOnce();
    void movesOfTheShownWindowSaveOnceEach();
    void otherEventsDoNothing_data();
    void otherEventsDoNothing();
    void locationOfNeverShownWindowIsTheOneGiven_data();
    void locationOfNeverShownWindowIsTheOneGiven();
    void opensWithItsFrameAtTheGivenCorner_data();
    void opensWithItsFrameAtTheGivenCorner();
    void opensWithinReach_data();
    void opensWithinReach();
    void openingTwiceGivesOneWindowInPlace();
    void closeHidesAndKeepsWindowAndChildren();
    void focusGoesToTheControlFocusedWhileHidden();
    void disposeReleasesWindowAndChildren_data();
    void disposeReleasesWindowAndChildren();

private:
    // Opens the window and waits until it stands 300 x 150 with its frame.
    void open();

    // cleanup resets talk before mediator, so the TalkShell is gone before the mediator it was
    // given.
    std::unique_ptr<RecordingMediator> mediator;
    std::unique_ptr<TalkShell> talk;
    // One filter is reused across tests: init zeroes moves and installs it on each new shell.
    MoveCounter counter;
};

void TestTalkShell::init()
{
    mediator = std::make_unique<RecordingMediator>();
    talk = std::make_unique<TalkShell>(mediator.get());
    counter.moves = 0;
    talk->getShell()->installEventFilter(&counter);
}

void TestTalkShell::cleanup()
{
    talk.reset();
    mediator.reset();
}

void TestTalkShell::open()
{
    talk->openTalkShell();
    QVERIFY(QTest::qWaitForWindowExposed(talk->getShell()));
    WAIT_COMPARE(talk->getShell()->frameGeometry().size(), OUTER);
}

void TestTalkShell::everyMoveEventSavesOnce_data()
{
    QTest::addColumn<int>("events");
    QTest::newRow("one") << 1;
    QTest::newRow("a quick burst") << 5;
}

void TestTalkShell::everyMoveEventSavesOnce()
{
    QFETCH(int, events);
    for (int i = 0; i < events; ++i) {
        // The same place every time: a move that changes nothing saves too.
        QMoveEvent move(QPoint(10, 10), QPoint(10, 10));
        // Each event is delivered synchronously, so by the check below every one of them has
        // already been handled.
        QCoreApplication::sendEvent(talk->getShell(), &move);
    }
    QCOMPARE(mediator->saves, events);
}

void TestTalkShell::movesOfTheShownWindowSaveOnceEach()
{
    // Every Move the filter saw, from showing and from both setLocation calls, must have produced
    // exactly one save.
    talk->setLocation(100, 100);
    CHECKED(open());
    talk->setLocation(140, 120);
    talk->setLocation(-40, 130);
    WAIT_COMPARE(talk->getLocation(), QPoint(-40, 130));
    QVERIFY(counter.moves > 0);
    QCOMPARE(mediator->saves, counter.moves);
}

void TestTalkShell::otherEventsDoNothing_data()
{
    QTest::addColumn<int>("type");
    for (QEvent::Type type : { QEvent::Resize, QEvent::Show, QEvent::Hide, QEvent::KeyPress,
                               QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                               QEvent::WindowActivate, QEvent::WindowDeactivate, QEvent::Quit })
        QTest::newRow(QEvent::staticMetaObject.enumerator(0).valueToKey(type)) << int(type);
}

void TestTalkShell::otherEventsDoNothing()
{
    QFETCH(int, type);
    talk->setLocation(120, 80);
    CHECKED(open());
    const int saves = mediator->saves;
    const QRect frame = talk->getShell()->frameGeometry();

    // A bare event of each type goes straight to handleEvent. Afterwards it must still be
    // accepted, the window must be shown and unmoved, and the save count unchanged.
    QEvent event(static_cast<QEvent::Type>(type));
    event.setAccepted(true);
    talk->handleEvent(&event);

    QCOMPARE(mediator->saves, saves);
    QVERIFY(event.isAccepted());
    QVERIFY(talk->getShell()->isVisible());
    QCOMPARE(talk->getShell()->frameGeometry(), frame);
}

void TestTalkShell::locationOfNeverShownWindowIsTheOneGiven_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::newRow("on screen") << QPoint(200, 150);
    QTest::newRow("origin") << QPoint(0, 0);
    QTest::newRow("beyond the left edge") << QPoint(-40, 150);
    QTest::newRow("beyond the top edge") << QPoint(200, -40);
    QTest::newRow("off every screen") << QPoint(30000, 20000);
}

void TestTalkShell::locationOfNeverShownWindowIsTheOneGiven()
{
    QFETCH(QPoint, place);
    talk->setLocation(place.x(), place.y());
    // Before the first show, getLocation returns the place exactly as given, even one that lies
    // off every screen.
    QCOMPARE(talk->getLocation(), place);
    QVERIFY(!talk->getShell()->isVisible());
}

void TestTalkShell::opensWithItsFrameAtTheGivenCorner_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<bool>("nativeFirst");
    QTest::newRow("on screen") << QPoint(200, 150) << false;
    QTest::newRow("beyond the left edge") << QPoint(-40, 150) << false;
    // Qt then takes the point given for the client's corner.
    QTest::newRow("native window made before placing") << QPoint(200, 150) << true;
}

void TestTalkShell::opensWithItsFrameAtTheGivenCorner()
{
    QFETCH(QPoint, place);
    QFETCH(bool, nativeFirst);
    if (nativeFirst)
        talk->getShell()->winId();
    talk->setLocation(place.x(), place.y());
    CHECKED(open());
    // Non-zero frame margins make the frame corner differ from the client corner, so the
    // comparison below can tell them apart.
    QVERIFY(!talk->getShell()->windowHandle()->frameMargins().isNull());
    WAIT_COMPARE(talk->getShell()->frameGeometry().topLeft(), place);
    QCOMPARE(talk->getLocation(), place);
}

void TestTalkShell::opensWithinReach_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("expected");
    // On a 1280 x 800 screen at the origin, bottomRight is (1279, 799), so lastFit = (1279 - 300 +
    // 1, 799 - 150 + 1) = (980, 650).
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint lastFit
        = screen.bottomRight() - QPoint(OUTER.width(), OUTER.height()) + QPoint(1, 1);
    QTest::newRow("off every screen") << QPoint(30000, 20000) << lastFit;
    QTest::newRow("title bar above the top edge")
        << QPoint(200, screen.top() - 60) << QPoint(200, screen.top());
}

// A stored place where the title bar cannot be grabbed comes back inside the screen.
void TestTalkShell::opensWithinReach()
{
    QFETCH(QPoint, place);
    QFETCH(QPoint, expected);
    talk->setLocation(place.x(), place.y());
    CHECKED(open());
    WAIT_COMPARE(talk->getShell()->frameGeometry().topLeft(), expected);
    QCOMPARE(talk->getLocation(), expected);
}

void TestTalkShell::openingTwiceGivesOneWindowInPlace()
{
    talk->setLocation(200, 150);
    CHECKED(open());
    const QRect frame = talk->getShell()->frameGeometry();
    // Opening an already shown window must add no window and leave it where it is, yet still make
    // it active.
    talk->openTalkShell();
    QCOMPARE(visibleWindows(), QList<QWidget *> { talk->getShell() });
    QCOMPARE(talk->getShell()->frameGeometry(), frame);
    QVERIFY(QTest::qWaitForWindowActive(talk->getShell()));
}

void TestTalkShell::closeHidesAndKeepsWindowAndChildren()
{
    QWidget *shell = talk->getShell();
    QPointer<QWidget> log = new QPlainTextEdit(shell);
    QPointer<QWidget> input = new QLineEdit(shell);
    QPointer<QWidget> menu = new QMenu(shell);
    QPointer<QWidget> window = shell;
    talk->setLocation(200, 150);
    CHECKED(open());
    const QPoint place = talk->getLocation();

    // handleEvent refuses the close request, leaving the event unaccepted. The window is only
    // hidden, and hiding adds no save beyond the counted moves.
    QCloseEvent request;
    talk->handleEvent(&request);
    QVERIFY(!request.isAccepted());
    QVERIFY(!shell->isVisible());
    QCOMPARE(mediator->saves, counter.moves);

    talk->openTalkShell();
    QVERIFY(QTest::qWaitForWindowExposed(shell));
    // close reports false because the close event is ignored, and the window is only hidden.
    QVERIFY(!shell->close()); // the close box's way in
    QVERIFY(!shell->isVisible());
    // Flushing deferred deletions means any pending deletion of the window or its children would
    // already show in the QPointer checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window && log && input && menu);
    QCOMPARE(talk->getShell(), shell);
    QCOMPARE(log->parentWidget(), shell);
    QCOMPARE(input->parentWidget(), shell);
    QCOMPARE(menu->parentWidget(), shell);
    QCOMPARE(talk->getLocation(), place);
    QVERIFY(!talk->isDisposed());

    // Reopening after a close must put the frame back at the place recorded before it.
    CHECKED(open());
    WAIT_COMPARE(shell->frameGeometry().topLeft(), place);
}

void TestTalkShell::focusGoesToTheControlFocusedWhileHidden()
{
    // The return of the focus after a close needs a window manager; the end-to-end test
    // of the talk window checks it.
    QWidget *shell = talk->getShell();
    auto *log = new QPlainTextEdit(shell);
    auto *input = new QLineEdit(shell);
    log->setReadOnly(true);
    // Focus is given to the input while the shell is still hidden. Once the window is active, that
    // input must hold the application's focus.
    input->setFocus();
    CHECKED(open());
    QVERIFY(QTest::qWaitForWindowActive(shell));
    WAIT_COMPARE(QApplication::focusWidget(), input);
}

void TestTalkShell::disposeReleasesWindowAndChildren_data()
{
    QTest::addColumn<bool>("loopRuns");
    QTest::newRow("by the event loop") << true;
    QTest::newRow("with the talk window") << false;
}

void TestTalkShell::disposeReleasesWindowAndChildren()
{
    QFETCH(bool, loopRuns);
    // A QPointer turns null once its widget is destroyed, which is how the end of the test sees
    // the window and child released.
    QPointer<QWidget> window = talk->getShell();
    QPointer<QWidget> child = new QLineEdit(window);
    CHECKED(open());
    talk->dispose();
    QVERIFY(talk->isDisposed());
    QVERIFY(!talk->getShell());
    QVERIFY(!window->isVisible());
    // A second dispose is allowed, and the checks below expect the same outcome after it.
    talk->dispose();

    // Both routes must destroy the window and its child: the event loop running the deferred
    // deletion, or the TalkShell itself being destroyed.
    if (loopRuns)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    else
        talk.reset();
    QVERIFY(!window);
    QVERIFY(!child);
}

QTEST_MAIN(TestTalkShell)
#include "TestTalkShell.moc"
