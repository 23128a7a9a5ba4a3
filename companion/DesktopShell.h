#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>

#include <optional>

class Mediator;
class QPaintEvent;
class QWidget;

// The character window: a frameless, always-on-top picture cut to her outline.
class DesktopShell : public QObject
{
    Q_OBJECT

public:
    explicit DesktopShell(Mediator *mediator);
    ~DesktopShell() override;

    virtual void setLocation(int x, int y);
    virtual QWidget *getMyShell() const;
    virtual void open();
    virtual bool isDisposed() const;
    // Safe from inside any of the window's own handlers.
    virtual void dispose();
    virtual void setImage(QImage data);
    virtual void handleEvent(QEvent *event);
    virtual void paintControl(QPaintEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A stored place may lie where no screen is any more.
    void bringWithinReach();

    Mediator *const mediator;
    // Null once its deferred delete has run. The controller's loop never runs it, so the
    // destructor deletes what is left.
    QPointer<QWidget> myShell;
    QRegion region;
    QPixmap image;
    std::optional<QPoint> origin;
    bool disposed = false;
};
