#include "DesktopShell.h"

#include "Mediator.h"
#include "Reach.h"
#include "Shape.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// How often her stored place is asked for again after a window manager put her elsewhere.
constexpr int MAX_FITS = 3;

} // namespace

DesktopShell::DesktopShell(Mediator *mediator) : mediator(mediator)
{
    myShell = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The picture covers every pixel the shape lets through: nothing to clear first.
    myShell->setAttribute(Qt::WA_NoSystemBackground);
    myShell->setAttribute(Qt::WA_OpaquePaintEvent);
    myShell->installEventFilter(this);
    // The shape goes on the native window, which needs to exist for it (see setImage).
    myShell->winId();
    // Its exposure tells when the window manager has framed it.
    myShell->windowHandle()->installEventFilter(this);
}

DesktopShell::~DesktopShell()
{
    delete myShell.data();
}

void DesktopShell::setLocation(int x, int y)
{
    if (disposed)
        return;
    myShell->move(x, y);
    if (myShell->isVisible())
        return;
    // Before the first showing no frame is known. Asked for the frame's corner, a window
    // manager puts whatever frame it gives her there, also one it gives her only for a moment
    // (fluxbox frames her decorated first); asked for the client's, it would keep the client
    // there and move the frame. fvwm, which frames her all the same, still puts the frame a
    // little off: settled once she is shown.
    myShell->windowHandle()->setFramePosition(QPoint(x, y));
    wantedCorner = QPoint(x, y);
    fitsLeft = MAX_FITS;
}

QWidget *DesktopShell::getMyShell() const
{
    return disposed ? nullptr : myShell.data();
}

void DesktopShell::open()
{
    if (disposed)
        return;
    if (myShell->isHidden())
        bringWithinReach();
    myShell->show();
    myShell->raise();
    myShell->activateWindow();
}

bool DesktopShell::isDisposed() const
{
    return disposed;
}

void DesktopShell::dispose()
{
    if (disposed)
        return;
    disposed = true;
    origin.reset();
    myShell->hide();
    region = QRegion();
    // The caller may be one of the window's own handlers.
    myShell->deleteLater();
}

void DesktopShell::setImage(QImage data)
{
    if (disposed)
        return;
    QRegion shape = buildShape(data);
    myShell->resize(data.size());
    // Handed over, not shared: Qt may then reuse the decoded pixels as they are (an opaque
    // picture with an alpha channel is only relabelled) instead of copying them first.
    image = QPixmap::fromImage(std::move(data));
    // On the window, not the widget: the window system cuts it out all the same, and Qt
    // would otherwise clip every paint to these hundreds of rectangles, at ten times the
    // cost of copying the picture.
    // An empty mask is no mask to Qt and would show the whole picture; one beside the
    // window shows none of it, as an empty shape should.
    myShell->windowHandle()->setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
    region = std::move(shape);
    myShell->update();
}

void DesktopShell::handleEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // From here on she is where the user puts her.
        wantedCorner.reset();
        followServer(static_cast<QMouseEvent *>(event));
        origin = static_cast<QMouseEvent *>(event)->position().toPoint();
        break;
    case QEvent::MouseButtonRelease:
        // After a drag the release may have happened before the server took the last move.
        if (!dragged)
            followServer(static_cast<QMouseEvent *>(event));
        mediator->notifyToChangeConfig();
        origin.reset();
        dragged = false;
        break;
    case QEvent::MouseMove:
        if (origin) {
            // The grab point is in the client's coordinates; move() places the frame.
            const QPoint client
                = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - *origin;
            myShell->move(client - frameOffset());
            dragged = true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        // Qt sends this in place of the second press.
        origin = static_cast<QMouseEvent *>(event)->position().toPoint();
        mediator->openTalkShell();
        break;
    default:
        break;
    }
}

QPoint DesktopShell::frameOffset() const
{
    return myShell->geometry().topLeft() - myShell->pos();
}

void DesktopShell::followServer(const QMouseEvent *event)
{
    // A pointer event holds the server's own coordinates, so it tells where the client really
    // is. Qt's idea may lag behind: it trusts the place in a window manager's synthetic
    // configure notice, and a move of the frame alone sends the client no real one (fluxbox
    // frames her decorated first, then drops the decoration and moves her).
    const QPoint client = (event->globalPosition() - event->position()).toPoint();
    if (client != myShell->geometry().topLeft())
        myShell->move(client - frameOffset());
}

void DesktopShell::fitToFrame()
{
    // A window manager may put her frame off the corner it was asked for (fvwm does, by half
    // its title bar): her stored place holds until the first press, with a bound for one that
    // will not have her there (fluxbox pulls a window that reaches off the screen in). The
    // frame is read from the window, whose margins are current: the widget's are not.
    if (disposed || !wantedCorner || fitsLeft == 0 || !myShell->isVisible()
        || !myShell->windowHandle()->isExposed())
        return;
    // Placed through the client's corner: fvwm puts the client, not the frame, where a
    // request for the frame's corner asks.
    QWindow *window = myShell->windowHandle();
    if (window->framePosition() != *wantedCorner) {
        --fitsLeft;
        const QMargins frame = window->frameMargins();
        window->setPosition(*wantedCorner + QPoint(frame.left(), frame.top()));
    }
}

void DesktopShell::paintControl(QPaintEvent *)
{
    QPainter painter(myShell);
    painter.drawPixmap(0, 0, image);
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (disposed)
        return false;
    if (watched == myShell->windowHandle()) {
        if (event->type() == QEvent::Expose)
            fitToFrame();
        return false;
    }
    if (watched != myShell)
        return false;
    switch (event->type()) {
    case QEvent::Move:
        // Not inside Qt's own handling of the new geometry, which a move then would not change.
        QMetaObject::invokeMethod(this, &DesktopShell::fitToFrame, Qt::QueuedConnection);
        return false;
    case QEvent::Paint:
        paintControl(static_cast<QPaintEvent *>(event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        handleEvent(event);
        return true;
    case QEvent::Close:
        // Nothing listens for a close request, so it releases the window, and the run ends.
        dispose();
        return true;
    default:
        return false;
    }
}

void DesktopShell::bringWithinReach()
{
    // Only her outline takes the pointer: the rest of her window lets it through.
    const QPoint place = myShell->pos();
    const QPoint reachable
        = placeWithinReach(place, myShell->rect(), region, availableScreenAreas());
    if (reachable != place)
        setLocation(reachable.x(), reachable.y());
}
