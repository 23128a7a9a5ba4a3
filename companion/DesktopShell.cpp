#include "DesktopShell.h"

#include "Mediator.h"
#include "Shape.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

// Placeholder until the character window lands.
DesktopShell::DesktopShell(Mediator *mediator) : mediator(mediator)
{
    myShell = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    myShell->installEventFilter(this);
}
DesktopShell::~DesktopShell() { delete myShell; }
void DesktopShell::setLocation(int x, int y) { myShell->move(x, y); }
QWidget *DesktopShell::getMyShell() const { return myShell; }
void DesktopShell::open() { myShell->show(); }
bool DesktopShell::isDisposed() const { return myShell == nullptr; }
void DesktopShell::dispose()
{
    if (myShell)
        myShell->deleteLater();
    myShell = nullptr;
}
void DesktopShell::setImage(const QImage &data)
{
    image = QPixmap::fromImage(data);
    myShell->resize(data.size());
    region = buildShape(data);
    myShell->setMask(region);
}
void DesktopShell::handleEvent(QEvent *) { }
void DesktopShell::paintControl(QPaintEvent *)
{
    QPainter(myShell).drawPixmap(0, 0, image);
}
bool DesktopShell::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        paintControl(static_cast<QPaintEvent *>(event));
        return true;
    }
    handleEvent(event);
    return false;
}
