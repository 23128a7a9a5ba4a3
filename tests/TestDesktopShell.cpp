/*
 * Tests the frameless character window, with a RecordingMediator standing in for the controller:
 * it logs each notifyToChangeConfig as "save" and each openTalkShell as "open", so tests can check
 * which mouse gestures store the window's place. init builds a fresh shell with a 60x40 picture
 * whose black block is the outline, opens it at START and waits until it is exposed. The tests
 * then drive the widget with mouse events and check its position, mask, painting, disposal and
 * placement on open. cleanup destroys the shell before the mediator it was handed as a raw
 * pointer.
 */
#include "DesktopShell.h"
#include "Mediator.h"
#include "Shape.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Records what the window asks of the controller.
class RecordingMediator : public Mediator
{
public:
    QStringList calls;
    // Runs after "save" is recorded, so a test can act from inside the window's release handler,
    // as disposeFromInsideReleaseHandler does.
    std::function<void()> onSave;

    void notifyToChangeConfig() override
    {
        calls << QStringLiteral("save");
        if (onSave)
            onSave();
    }
    void openTalkShell() override { calls << QStringLiteral("open"); }
};

// White with a black block: the block is her outline.
QImage picture(QSize size, QRect outline)
{
    // RGB32 has no alpha, so the mask can only come from the colours.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The loops include bottom() and right(), which QRect puts at top + height - 1: QRect(5, 5,
    // 50, 30) fills x 5..54 and y 5..34.
    for (int y = outline.top(); y <= outline.bottom(); ++y)
        for (int x = outline.left(); x <= outline.right(); ++x)
            image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Every window position in the tests is compared relative to this place.
const QPoint START(200, 150);

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pressAndReleaseSaveOnceInPlace();
    void dragMovesByThePointersTravel_data();
    void dragMovesByThePointersTravel();
    void moveWithoutGrabPointDoesNothing_data();
    void moveWithoutGrabPointDoesNothing();
    void releaseWhileAnotherButtonIsHeldClears();
    void doubleClickSavesOpensSaves_data();
    void doubleClickSavesOpensSaves();
    void doubleClickGrabsLikeAPress();
    void wheelDoesNothing();
    void sizeAndMaskFollowThePicture();
    void keyColourAloneShowsNothing();
    void paintsThePicture();
    void disposeFromInsideReleaseHandler();
    void destructorDeletesTheDisposedWindow();
    void closeRequestDisposes();
    void opensWithinReach_data();
    void opensWithinReach();

private:
    // A mouse event with the pointer at a point of the desktop.
    void send(QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons held);

    std::unique_ptr<RecordingMediator> mediator;
    std::unique_ptr<DesktopShell> shell;
    // Not owned; it is the shell's widget, refreshed in init and cleared in cleanup.
    QWidget *window = nullptr;
};

void TestDesktopShell::init()
{
    mediator = std::make_unique<RecordingMediator>();
    shell = std::make_unique<DesktopShell>(mediator.get());
    shell->setImage(picture(QSize(60, 40), QRect(5, 5, 50, 30)));
    shell->setLocation(START.x(), START.y());
    shell->open();
    window = shell->getMyShell();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->pos(), START);
}

void TestDesktopShell::cleanup()
{
    // The shell goes first so that it never outlives the mediator whose pointer it holds.
    shell.reset();
    mediator.reset();
    window = nullptr;
}

void TestDesktopShell::send(QEvent::Type type, QPoint global, Qt::MouseButton button,
                            Qt::MouseButtons held)
{
    // The local position is derived from the global one, so both agree. sendEvent bypasses Qt's
    // own delivery, so no double click is made and no grab takes place.
    QMouseEvent event(type, window->mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

void TestDesktopShell::pressAndReleaseSaveOnceInPlace()
{
    const QPoint pointer = START + QPoint(20, 10);
    // A press alone records nothing; only the release saves.
    send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    QVERIFY(mediator->calls.isEmpty());
    send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(mediator->calls, QStringList { "save" });
    QCOMPARE(window->pos(), START);
}

void TestDesktopShell::dragMovesByThePointersTravel_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void TestDesktopShell::dragMovesByThePointersTravel()
{
    QFETCH(Qt::MouseButton, button);
    const QPoint pointer = START + QPoint(20, 10);
    send(QEvent::MouseButtonPress, pointer, button, button);
    // Each move is measured from the press point, not from the previous move: after travelling
    // (30, -20) and then (-45, 70), the window sits at START plus that same travel.
    send(QEvent::MouseMove, pointer + QPoint(30, -20), Qt::NoButton, button);
    QCOMPARE(window->pos(), START + QPoint(30, -20));
    send(QEvent::MouseMove, pointer + QPoint(-45, 70), Qt::NoButton, button);
    QCOMPARE(window->pos(), START + QPoint(-45, 70));
    QVERIFY(mediator->calls.isEmpty()); // the moves store nothing

    send(QEvent::MouseButtonRelease, pointer + QPoint(-45, 70), button, Qt::NoButton);
    QCOMPARE(mediator->calls, QStringList { "save" });
    // The release cleared the grab point, so this move does not drag the window even though the
    // button is reported as held.
    send(QEvent::MouseMove, pointer, Qt::NoButton, button);
    QCOMPARE(window->pos(), START + QPoint(-45, 70));
}

void TestDesktopShell::moveWithoutGrabPointDoesNothing_data()
{
    QTest::addColumn<Qt::MouseButtons>("held");
    QTest::newRow("no button") << Qt::MouseButtons(Qt::NoButton);
    // Left is held, but this window never saw the press, so there is no grab point and the move is
    // ignored.
    QTest::newRow("a button pressed elsewhere") << Qt::MouseButtons(Qt::LeftButton);
}

void TestDesktopShell::moveWithoutGrabPointDoesNothing()
{
    QFETCH(Qt::MouseButtons, held);
    send(QEvent::MouseMove, START + QPoint(40, 40), Qt::NoButton, held);
    QCOMPARE(window->pos(), START);
    QVERIFY(mediator->calls.isEmpty());
}

void TestDesktopShell::releaseWhileAnotherButtonIsHeldClears()
{
    const QPoint pointer = START + QPoint(20, 10);
    send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonPress, pointer, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // Releasing one button saves and clears the grab while the other is still held. The move that
    // follows therefore leaves the window at START, and the right button's release saves a second
    // time.
    send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::RightButton);
    QCOMPARE(mediator->calls, QStringList { "save" });

    send(QEvent::MouseMove, pointer + QPoint(25, 25), Qt::NoButton, Qt::RightButton);
    QCOMPARE(window->pos(), START);
    send(QEvent::MouseButtonRelease, pointer + QPoint(25, 25), Qt::RightButton, Qt::NoButton);
    QCOMPARE(mediator->calls, (QStringList { "save", "save" }));
}

void TestDesktopShell::doubleClickSavesOpensSaves_data()
{
    dragMovesByThePointersTravel_data();
}

void TestDesktopShell::doubleClickSavesOpensSaves()
{
    QFETCH(Qt::MouseButton, button);
    // Through Qt's own delivery, which makes the double click out of two clicks.
    QTest::mouseDClick(window->windowHandle(), button, Qt::NoModifier, QPoint(20, 10));
    // Qt's sequence gives a save on the first release, an open on the double click and a save on
    // the last release.
    QCOMPARE(mediator->calls, (QStringList { "save", "open", "save" }));
    QCOMPARE(window->pos(), START);
}

void TestDesktopShell::doubleClickGrabsLikeAPress()
{
    // Qt's order for the widget: press, release, double click, release.
    const QPoint pointer = START + QPoint(20, 10);
    send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    // The double click sets the grab point as a press does, so the next move of (7, 3) drags the
    // window.
    send(QEvent::MouseButtonDblClick, pointer, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, pointer + QPoint(7, 3), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window->pos(), START + QPoint(7, 3));
    send(QEvent::MouseButtonRelease, pointer + QPoint(7, 3), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(mediator->calls, (QStringList { "save", "open", "save" }));
}

void TestDesktopShell::wheelDoesNothing()
{
    const QPoint pointer = START + QPoint(20, 10);
    // A vertical delta of 120 is one wheel step. It neither saves nor grabs, so the move that
    // follows with left held changes nothing.
    QWheelEvent wheel(window->mapFromGlobal(pointer), pointer, QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
    send(QEvent::MouseMove, pointer + QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(window->pos(), START);
    QVERIFY(mediator->calls.isEmpty());
}

void TestDesktopShell::sizeAndMaskFollowThePicture()
{
    // The first picture came before the window was shown.
    QCOMPARE(window->windowHandle()->mask(), QRegion(5, 5, 50, 30));

    // Setting a picture on an open window resizes it to the picture's size and replaces the mask
    // with the new black block, while the position stays at START.
    shell->setImage(picture(QSize(90, 50), QRect(2, 3, 80, 40)));
    QCOMPARE(window->size(), QSize(90, 50));
    QCOMPARE(window->windowHandle()->mask(), QRegion(2, 3, 80, 40));

    const QImage narrow = picture(QSize(30, 60), QRect(10, 2, 10, 56));
    shell->setImage(narrow);
    QCOMPARE(window->size(), QSize(30, 60));
    QCOMPARE(window->windowHandle()->mask(), QRegion(10, 2, 10, 56));
    QCOMPARE(window->pos(), START);
}

void TestDesktopShell::keyColourAloneShowsNothing()
{
    // Qt shows the whole window for an empty mask.
    shell->setImage(picture(QSize(30, 20), QRect()));
    QCOMPARE(window->size(), QSize(30, 20));
    // The mask is not empty, yet it lies wholly outside the window's rect, so nothing of the
    // window shows.
    QVERIFY(!window->windowHandle()->mask().isEmpty());
    QVERIFY(window->windowHandle()->mask().intersected(window->rect()).isEmpty());
}

void TestDesktopShell::paintsThePicture()
{
    QImage face = picture(QSize(60, 40), QRect(5, 5, 50, 30));
    // A coloured stripe on row 20, inside the outline, shows that colours other than black are
    // painted unchanged. Only the outline is compared, since the rest is masked.
    for (int x = 5; x < 55; ++x)
        face.setPixel(x, 20, qRgb(200, 30, 90));
    shell->setImage(face);
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(5, 5, 50, 30), face.copy(5, 5, 50, 30));
}

void TestDesktopShell::disposeFromInsideReleaseHandler()
{
    mediator->onSave = [this] { shell->dispose(); };
    const QPointer<QWidget> disposed(window);
    const QPoint pointer = START + QPoint(20, 10);
    send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);

    QVERIFY(shell->isDisposed());
    // The QPointer is still set, so deletion was deferred while the release handler ran, even
    // though the window is already hidden and detached from the shell.
    QVERIFY(disposed); // still inside its own event
    QVERIFY(!disposed->isVisible());
    QCOMPARE(shell->getMyShell(), nullptr);
    // These calls are made on the disposed shell; the check afterwards shows that they record
    // nothing.
    shell->setLocation(10, 10);
    shell->open();
    shell->dispose();

    // Events still queued for the window reach nothing.
    send(QEvent::MouseButtonPress, pointer, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pointer, Qt::LeftButton, Qt::NoButton);
    // Events sent to the old widget after disposal add no further "save".
    QCOMPARE(mediator->calls, QStringList { "save" });
    // The event loop spins until the deferred deletion has run.
    QTRY_VERIFY(!disposed);
}

void TestDesktopShell::destructorDeletesTheDisposedWindow()
{
    const QPointer<QWidget> disposed(window);
    shell->dispose();
    QVERIFY(disposed); // its deletion is deferred
    shell.reset();
    // Destroying the shell deletes a disposed window whose deferred deletion had not yet run.
    QVERIFY(!disposed);
}

// Nothing listens for a close request (Alt+F4, a taskbar's close): it releases the window,
// and with it the run ends; nothing is saved on the way.
void TestDesktopShell::closeRequestDisposes()
{
    const QPointer<QWidget> closed(window);
    QVERIFY(window->close());

    QVERIFY(shell->isDisposed());
    QVERIFY(!closed->isVisible());
    QVERIFY(mediator->calls.isEmpty());
    QTRY_VERIFY(!closed);
}

void TestDesktopShell::opensWithinReach_data()
{
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("expected");
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window is 60 x 40, her outline the block from (5, 5) to (54, 34).
    const QPoint lastFit = screen.bottomRight() - QPoint(60, 40) + QPoint(1, 1);
    QTest::newRow("partly off the left edge")
        << QPoint(screen.left() - 20, 100) << QPoint(screen.left() - 20, 100);
    QTest::newRow("off every screen") << QPoint(30000, 20000) << lastFit;
    QTest::newRow("a sliver of the window, none of her outline")
        << QPoint(screen.right() - 2, 100) << QPoint(lastFit.x(), 100);
}

// A stored place where her outline cannot be grabbed comes back inside the screen.
void TestDesktopShell::opensWithinReach()
{
    QFETCH(QPoint, place);
    QFETCH(QPoint, expected);
    // A second shell on the same mediator; it is local, so it is destroyed before cleanup runs.
    DesktopShell placed(mediator.get());
    placed.setImage(picture(QSize(60, 40), QRect(5, 5, 50, 30)));
    placed.setLocation(place.x(), place.y());
    placed.open();
    QVERIFY(QTest::qWaitForWindowExposed(placed.getMyShell()));
    QCOMPARE(placed.getMyShell()->pos(), expected);
    // Moving the window back within reach on open stores nothing.
    QVERIFY(mediator->calls.isEmpty());
}

// QTEST_MAIN creates the application and runs the private slots, with init and cleanup around each
// test. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDesktopShell)
#include "TestDesktopShell.moc"
