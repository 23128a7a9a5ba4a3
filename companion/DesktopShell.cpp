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

DesktopShell::DesktopShell(Mediator *mediator) : mediator(mediator)
{
    myShell = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The picture covers every pixel the shape lets through: nothing to clear first.
    myShell->setAttribute(Qt::WA_NoSystemBackground);
    myShell->setAttribute(Qt::WA_OpaquePaintEvent);
    myShell->installEventFilter(this);
    // The shape goes on the native window, which needs to exist for it (see setImage).
    myShell->winId();
}

DesktopShell::~DesktopShell()
{
    delete myShell.data();
}

void DesktopShell::setLocation(int x, int y)
{
    if (!disposed)
        myShell->move(x, y);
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
        origin = static_cast<QMouseEvent *>(event)->position().toPoint();
        break;
    case QEvent::MouseButtonRelease:
        mediator->notifyToChangeConfig();
        origin.reset();
        break;
    case QEvent::MouseMove:
        if (origin)
            myShell->move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - *origin);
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

void DesktopShell::paintControl(QPaintEvent *)
{
    QPainter painter(myShell);
    painter.drawPixmap(0, 0, image);
}

bool DesktopShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != myShell || disposed)
        return false;
    switch (event->type()) {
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
        myShell->move(reachable);
}
