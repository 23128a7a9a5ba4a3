#pragma once

#include <QApplication>

#include <exception>

// Qt's event dispatch is not exception-safe: Qt does not support throwing from an event
// handler, and an exception unwinding through Qt's own frames leaves its internal state
// inconsistent (undefined behaviour). So notify catches whatever a handler throws before it
// reaches Qt, delivers no further event, and the controller's loop rethrows it from its own
// code, where it ends the run.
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
