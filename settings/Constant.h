/*
 * Names shared by the settings code: the config and log file names, the prefix of the picture
 * directory, and the keys that hold the desktop and talk shells' x and y positions.
 */
#pragma once

#include <QString>

// File names and settings keys.
namespace Constant {
inline const QString FILE_CONFIG = QStringLiteral("config");
inline const QString FILE_LOG = QStringLiteral("logfile.log");
inline const QString DIRECTORY_SURFACE = QStringLiteral("surface/");
inline const QString DESKTOP_SHELL_X_POSITION = QStringLiteral("desktopShell.x");
inline const QString DESKTOP_SHELL_Y_POSITION = QStringLiteral("desktopShell.y");
inline const QString TALK_SHELL_X_POSITION = QStringLiteral("talkShell.x");
inline const QString TALK_SHELL_Y_POSITION = QStringLiteral("talkShell.y");
} // namespace Constant
