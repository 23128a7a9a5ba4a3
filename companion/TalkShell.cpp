#include "TalkShell.h"

#include "BorderLayout.h"
#include "Mediator.h"

#include <QIcon>
#include <QWidget>

// Placeholder until the talk window lands.
TalkShell::TalkShell(Mediator *mediator) : mediator(mediator)
{
    shell = new QWidget(nullptr, Qt::Window);
    shell->installEventFilter(this);
}
TalkShell::~TalkShell() { delete shell; }
QWidget *TalkShell::getShell() const { return shell; }
void TalkShell::setLayout(BorderLayout *layout) { shell->setLayout(layout); }
void TalkShell::setText(const QString &title) { shell->setWindowTitle(title); }
void TalkShell::setImage(const QIcon &image) { shell->setWindowIcon(image); }
void TalkShell::openTalkShell()
{
    shell->resize(300, 150);
    shell->show();
}
void TalkShell::setLocation(int x, int y) { shell->move(x, y); }
QPoint TalkShell::getLocation() const { return shell->pos(); }
void TalkShell::handleEvent(QEvent *) { }
void TalkShell::setImeInputMode(int) { }
bool TalkShell::isDisposed() const { return shell == nullptr; }
void TalkShell::dispose() { }
bool TalkShell::eventFilter(QObject *, QEvent *event)
{
    handleEvent(event);
    return false;
}
