// The offscreen platform, for benchmarks: without the notes it prints on every window mask,
// raise and tray icon, which the X11 platform supports and which would bury the figures.
#pragma once

#include <QtGlobal>
#include <QString>

namespace bench {

inline QtMessageHandler &defaultMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

inline void dropPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support"))
        && !message.contains(QLatin1String("systemTrayWindowChanged")))
        defaultMessageHandler()(type, context, message);
}

// Call before the QApplication is made. A platform named in the environment is kept.
inline void useQuietOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessageHandler() = qInstallMessageHandler(dropPlatformNotes);
}

} // namespace bench
