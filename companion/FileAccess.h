#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// File operations for the working directory's files, which the user can turn into anything:
// a directory, a FIFO, a socket, a device, a symbolic link, another user's file.

// Opens `name` for reading only when it is a regular file. A FIFO would block the open or
// the first read until some writer came, and nothing else of those kinds holds a picture or
// the settings. On failure `error` says why.
bool openRegularFile(QFile &file, const QString &name, QString &error);

// Whether `name` is a regular file, or a link to one, without opening it.
bool isRegularFile(const QString &name, QString &error);

// Whether `name` is a symbolic link whose target is missing.
bool isDanglingLink(const QString &name);

enum class CreateResult { Created, Exists, Failed };
// Creates `name` empty, unless an entry of that name exists, a dangling link included.
CreateResult createNewFile(const QString &name, QString &error);

// Replaces the regular file `name` with `text` only once the new file is complete, keeping the
// old file's owner, group and mode. Where the file has other names (hard links), where the
// directory takes no new file, or where the old file's owner and group cannot be given to a
// new one, it writes in place instead (see writeInPlace). A name that is not a regular file is
// never replaced or opened.
bool replaceFile(const QString &name, const QByteArray &text, QString &error);

// Writes `text` over the regular file `name`, creating it where it is missing. The room is
// reserved first, so that a full disk fails before the old text is touched; a crash during
// the write can still leave it cut.
bool writeInPlace(const QString &name, const QByteArray &text, QString &error);
