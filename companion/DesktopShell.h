#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QRegion>

#include <optional>

class Mediator;
class QMouseEvent;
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
    // From the client's corner to the frame's: what a window manager's frame adds.
    QPoint frameOffset() const;
    void followServer(const QMouseEvent *event);
    void fitToFrame();
    // A stored place may lie where no screen is any more.
    void bringWithinReach();

    Mediator *const mediator;
    // Null once its deferred delete has run. The controller's loop never runs it, so the
    // destructor deletes what is left.
    QPointer<QWidget> myShell;
    QRegion region;
    QPixmap image;
    std::optional<QPoint> origin;
    // Where the frame's corner belongs until the window manager has framed her.
    std::optional<QPoint> wantedCorner;
    int fitsLeft = 0;
    bool dragged = false; // moved since the last press
    bool disposed = false;
};
