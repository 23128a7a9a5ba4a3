#include "TalkShell.h"

#include "BorderLayout.h"
#include "Mediator.h"
#include "Reach.h"

#include <QEvent>
#include <QIcon>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

constexpr QSize OUTER_SIZE(300, 150);

} // namespace

TalkShell::TalkShell(Mediator *mediator) : mediator(mediator)
{
    shell = new QWidget(nullptr,
                        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                            | Qt::WindowCloseButtonHint);
    shell->installEventFilter(this);
}

TalkShell::~TalkShell()
{
    delete shell;
    delete disposedShell;
}

QWidget *TalkShell::getShell() const
{
    return shell;
}

void TalkShell::setLayout(BorderLayout *layout)
{
    shell->setLayout(layout);
}

void TalkShell::setText(const QString &title)
{
    shell->setWindowTitle(title);
}

void TalkShell::setImage(const QIcon &image)
{
    shell->setWindowIcon(image);
}

void TalkShell::openTalkShell()
{
    // A fixed size before the first showing: window managers frame a resizable window
    // differently. Until the frame is known the client gets the whole size; fitToFrame
    // shrinks it once the window manager has framed the window.
    shell->setFixedSize(OUTER_SIZE.shrunkBy(frame));
    // The window manager may minimise it though it asks for no such box: opening restores it.
    shell->setWindowState(shell->windowState() & ~Qt::WindowMinimized);
    bringWithinReach();
    shell->show();
    shell->raise();
    shell->activateWindow();
    watchWindow();
    fitToFrame();
}

void TalkShell::setLocation(int x, int y)
{
    const QPoint corner(x, y);
    if (isFramed()) {
        shell->windowHandle()->setFramePosition(corner);
        return;
    }
    // Without a frame Qt takes the point for the client's corner or for the frame's,
    // depending on whether the native window exists yet; fitToFrame settles it.
    wantedCorner = corner;
    shell->move(corner);
}

QPoint TalkShell::getLocation() const
{
    if (wantedCorner)
        return *wantedCorner;
    if (isFramed())
        return shell->windowHandle()->framePosition();
    return shell->pos();
}

void TalkShell::handleEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
        mediator->notifyToChangeConfig();
        break;
    case QEvent::Close:
        event->ignore();
        hideInPlace();
        break;
    default:
        break;
    }
}

void TalkShell::setImeInputMode(int mode)
{
    shell->setInputMethodHints(Qt::InputMethodHints(mode));
}

bool TalkShell::isDisposed() const
{
    return !shell;
}

void TalkShell::dispose()
{
    if (!shell)
        return;
    QWidget *window = std::exchange(shell, nullptr);
    window->removeEventFilter(this);
    if (watchedWindow)
        watchedWindow->removeEventFilter(this);
    window->hide();
    // This may run inside one of the window's own handlers.
    window->deleteLater();
    disposedShell = window;
}

bool TalkShell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == shell) {
        handleEvent(event);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            fitToFrame();
        // An ignored close must not reach the window, whose own handler would accept it.
        return event->type() == QEvent::Close && !event->isAccepted();
    }
    if (watched == watchedWindow && event->type() == QEvent::Expose)
        fitToFrame();
    return false;
}

bool TalkShell::isFramed() const
{
    const QWindow *window = shell->windowHandle();
    return shell->isVisible() && window && window->isExposed();
}

void TalkShell::watchWindow()
{
    // The native window exists from the first showing on; its exposure tells when the
    // window manager has framed it.
    if (QWindow *window = shell->windowHandle(); window && window != watchedWindow) {
        window->installEventFilter(this);
        watchedWindow = window;
    }
}

void TalkShell::fitToFrame()
{
    if (!isFramed())
        return;
    QWindow *window = shell->windowHandle();
    frame = window->frameMargins();
    const QSize client = OUTER_SIZE.shrunkBy(frame);
    std::optional<QPoint> corner = std::exchange(wantedCorner, std::nullopt);
    if (corner && !reachChecked)
        corner = reachableCorner(*corner);
    reachChecked = true;
    if (shell->size() != client)
        shell->setFixedSize(client);
    if (corner && window->framePosition() != *corner)
        window->setFramePosition(*corner);
}

void TalkShell::hideInPlace()
{
    shell->hide();
}

void TalkShell::bringWithinReach()
{
    // Also before the first showing, with no frame known yet: a window mapped wholly off
    // screen may never be exposed, and so never come to fitToFrame.
    if (reachChecked || !wantedCorner)
        return;
    if (const QPoint corner = reachableCorner(*wantedCorner); corner != *wantedCorner)
        setLocation(corner.x(), corner.y());
}

QPoint TalkShell::reachableCorner(QPoint corner) const
{
    const QRect window(QPoint(), OUTER_SIZE);
    // Its title bar moves it; with no frame known, only the window itself can be reached.
    const QRegion grabbable
        = frame.top() > 0 ? QRegion(0, 0, OUTER_SIZE.width(), frame.top()) : QRegion(window);
    return placeWithinReach(corner, window, grabbable, availableScreenAreas());
}
