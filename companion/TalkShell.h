#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <optional>

class BorderLayout;
class Mediator;
class QIcon;
class QWidget;
class QWindow;

// The talk window: title bar with a close box, the talk log and the input line.
// It lives for the whole run; closing it only hides it.
class TalkShell : public QObject
{
    Q_OBJECT

public:
    explicit TalkShell(Mediator *mediator);
    ~TalkShell() override;

    virtual QWidget *getShell() const;
    virtual void setLayout(BorderLayout *layout);
    virtual void setText(const QString &title);
    virtual void setImage(const QIcon &image);
    // Outer size 300 x 150, frame included; shows, raises and activates the window.
    virtual void openTalkShell();
    // The frame's top-left corner, also for a window that has never been shown.
    virtual void setLocation(int x, int y);
    virtual QPoint getLocation() const;
    virtual void handleEvent(QEvent *event);
    virtual void setImeInputMode(int mode);
    virtual bool isDisposed() const;
    virtual void dispose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isFramed() const;
    void watchWindow();
    void fitToFrame();
    void hideInPlace();
    // A stored place may lie where no screen is any more: checked at the first showing.
    void bringWithinReach();
    QPoint reachableCorner(QPoint corner) const;

    Mediator *const mediator;
    QWidget *shell = nullptr;
    // The window's frame is known only while the window manager has it mapped. Until then
    // this holds where the frame's corner belongs.
    std::optional<QPoint> wantedCorner;
    QMargins frame; // as last seen mapped; none before the first showing
    QPointer<QWindow> watchedWindow;
    bool reachChecked = false; // with the frame, at the first framing
    QPointer<QWidget> disposedShell; // deleted later by the event loop, or with this
};
