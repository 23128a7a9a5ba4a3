#pragma once

#include <QApplication>

#include <exception>

// Qt cannot unwind through its event dispatch: an exception escaping a handler is caught
// here, no further event is delivered, and the event loop rethrows it once it regains control.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // Rethrows the error that a handler raised, if there was one.
    void rethrowPendingError();

private:
    std::exception_ptr pendingError;
};
