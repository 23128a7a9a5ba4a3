#pragma once

#include "MyProperties.h"
#include "Onichan.h"
#include "Tirune.h"

#include <QColor>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QApplication;
class QAction;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class DesktopShell;
class TalkShell;

// The span of the talk log that one line colours; reused for every line.
struct StyleRange
{
    int start = 0;
    int length = 0;
    QColor foreground; // invalid: no colour
};

// The controller: every window and person reaches the others through it.
class Mediator : public QObject
{
    Q_OBJECT

public:
    Mediator();
    ~Mediator() override;

    virtual void setDisplay(QApplication *display);
    virtual QApplication *getDisplay() const;
    // Builds the user interface, runs the event loop until the character window is
    // disposed, and releases the display. Errors leave it as exceptions.
    virtual void init();
    virtual void openTalkShell();
    virtual void talk(const QString &text, const Person *person);
    virtual void loadConfig();
    virtual void notifyToChangeConfig();
    virtual void saveConfig();
    virtual void keyPressed(QKeyEvent *event);
    virtual void keyReleased(QKeyEvent *event);
    virtual void modifyText(int position, int charsRemoved, int charsAdded);
    virtual void setTiruneFace(const QString &face);
    virtual void exit();

    // The selection handler of the menu item "おしまい".
    class ExitItemAdapter
    {
    public:
        explicit ExitItemAdapter(Mediator *mediator) : mediator(mediator) { }
        void widgetSelected();

    private:
        Mediator *const mediator;
    };

    // The context-request handler of the notification-area icon.
    class TrayMenuListener
    {
    public:
        explicit TrayMenuListener(Mediator *mediator) : mediator(mediator) { }
        void handleEvent(QSystemTrayIcon::ActivationReason reason);

    private:
        Mediator *const mediator;
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The unit tests' and the benchmarks' way in (tests/fixture/MediatorAccess.h).
    friend class MediatorAccess;

    // The steps of init, in their order; a test runs them on its own QApplication.
    void createDisplay();
    void build(); // every step between making the display and running the loop
    void buildWidgets(); // the part of build before the settings are loaded
    void createWindows();
    void buildTalkShell();
    void buildTalkLog();
    void buildInputLine();
    void buildMenu();
    void buildTray();
    void runEventLoop();
    void disposeDisplay(); // also the destructor's: one order for every end

    std::unique_ptr<TalkShell> talkShell;
    std::unique_ptr<DesktopShell> desktopShell;
    QSystemTrayIcon *trayItem = nullptr; // child of the talk window
    QMenu *menu = nullptr; // child of the talk window
    QAction *exitItem = nullptr; // child of the menu
    std::unique_ptr<QApplication> ownDisplay;
    QApplication *display = nullptr;
    QPlainTextEdit *textArea = nullptr; // child of the talk window
    QLineEdit *inputText = nullptr; // child of the talk window
    Onichan onichan;
    Tirune tirune;
    StyleRange range;
    int textCount = 0;
    MyProperties properties;
    bool sendMode = false;
    // "config" is there but was not read to its end (it did not open, or reading stopped at an
    // error): it may hold more than the table, and no save writes it.
    bool configNotReadWhole = false;

    std::unique_ptr<ExitItemAdapter> exitItemAdapter;
    std::unique_ptr<TrayMenuListener> trayMenuListener;
};
