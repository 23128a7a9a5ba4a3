#include "FileAccess.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString notRegular(const struct stat &status)
{
    return S_ISDIR(status.st_mode) ? errorText(EISDIR) : QStringLiteral("not a regular file");
}

// Whether a stat call that returned `result` found a regular file; else `error` says why not.
bool regularStatus(int result, const struct stat &status, QString &error)
{
    if (result != 0) {
        error = errorText(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = notRegular(status);
        return false;
    }
    return true;
}

bool isRegular(int fd, QString &error)
{
    struct stat status {};
    return regularStatus(fstat(fd, &status), status, error);
}

// Closes the descriptor on every path out of a function.
class Descriptor
{
public:
    explicit Descriptor(int fd) : fd(fd) { }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }
    int release() { return std::exchange(fd, -1); }
    // Closes now, reporting a failure: a write can still fail there, on a network file system.
    bool close() { return ::close(release()) == 0; }

private:
    int fd;
};

// The new file gets the old one's owner, group and mode; false where that is not allowed.
bool keepOwnerAndMode(int fd, const struct stat &old)
{
    struct stat now {};
    if (fstat(fd, &now) != 0)
        return false;
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid)
        && fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    return fchmod(fd, old.st_mode & 07777) == 0;
}

bool writeAll(int fd, const QByteArray &text)
{
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t n = pwrite(fd, text.constData() + done, size_t(text.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile &file, const QString &name, QString &error)
{
    // Non-blocking, so that a FIFO opens at once and can be told apart.
    Descriptor fd(::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (fd.get() < 0) {
        const int code = errno;
        // A socket refuses to open; say what it is rather than "no such device".
        error = stat(QFile::encodeName(name).constData(), &status) == 0 && !S_ISREG(status.st_mode)
                ? notRegular(status)
                : errorText(code);
        return false;
    }
    if (!isRegular(fd.get(), error))
        return false;
    const int flags = fcntl(fd.get(), F_GETFL);
    fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = file.errorString();
        return false;
    }
    fd.release();
    return true;
}

bool isRegularFile(const QString &name, QString &error)
{
    struct stat status {};
    return regularStatus(stat(QFile::encodeName(name).constData(), &status), status, error);
}

bool isDanglingLink(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    struct stat status {};
    return lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode)
            && stat(path.constData(), &status) != 0 && errno == ENOENT;
}

CreateResult createNewFile(const QString &name, QString &error)
{
    // O_EXCL fails on any entry of that name, a link to nowhere too.
    const int fd = ::open(QFile::encodeName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        error = errorText(code);
        return code == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    }
    ::close(fd);
    return CreateResult::Created;
}

bool replaceFile(const QString &name, const QByteArray &text, QString &error)
{
    struct stat old {};
    const bool exists = stat(QFile::encodeName(name).constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = notRegular(old);
        return false;
    }
    // A new file would take this name only: the other names would keep the old text.
    if (exists && old.st_nlink > 1)
        return writeInPlace(name, text, error);

    // Renamed over the old file (the target of a link) only once it is complete and synced.
    QSaveFile out(name);
    if (out.open(QIODevice::WriteOnly)) {
        if (!exists || keepOwnerAndMode(out.handle(), old)) {
            // QSaveFile judges the save by its own writes only: check the flush too, so that
            // a write that failed there (a full disk, a size limit) replaces nothing.
            if (out.write(text) != text.size() || !out.flush()
                || out.error() != QFileDevice::NoError) {
                error = out.errorString();
                out.cancelWriting();
                out.commit(); // drops the temporary file
                return false;
            }
            if (out.commit())
                return true;
            error = out.errorString();
            return false;
        }
        out.cancelWriting();
        out.commit();
    } else if (!exists) {
        error = out.errorString();
        return false;
    }
    return writeInPlace(name, text, error);
}

bool writeInPlace(const QString &name, const QByteArray &text, QString &error)
{
    // Non-blocking: a FIFO put there since the check must not hold the program.
    Descriptor fd(::open(QFile::encodeName(name).constData(),
                         O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        error = errorText(errno);
        return false;
    }
    if (!isRegular(fd.get(), error))
        return false;
    // Where the file system cannot reserve room, go on without: no worse than a plain write.
    if (const int code = posix_fallocate(fd.get(), 0, text.size());
        code == ENOSPC || code == EFBIG || code == EIO || code == EDQUOT) {
        error = errorText(code);
        return false;
    }
    if (!writeAll(fd.get(), text) || ftruncate(fd.get(), text.size()) != 0
        || fsync(fd.get()) != 0 || !fd.close()) {
        error = errorText(errno);
        return false;
    }
    return true;
}
