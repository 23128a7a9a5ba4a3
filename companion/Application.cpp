/*
 * Holds the first exception a handler throws, delivers no later event, and rethrows it when asked.
 */
#include "Application.h"

#include <utility>

Application::Application(int &argc, char **argv) : QApplication(argc, argv) { }

bool Application::notify(QObject *receiver, QEvent *event)
{
    if (pendingError)
        return false;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        pendingError = std::current_exception();
        return false;
    }
}

void Application::rethrowPendingError()
{
    // std::exchange clears the stored error before the throw, so a second call throws nothing.
    if (pendingError)
        std::rethrow_exception(std::exchange(pendingError, nullptr));
}
