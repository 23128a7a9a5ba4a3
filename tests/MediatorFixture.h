#pragma once

// Pictures and a working directory for tests that build the whole controller.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fixture {

// Every face has a size of its own, so the window's size tells which face is shown.
inline QSize faceSize(int face)
{
    return QSize(12 + face, 9 + 2 * face);
}

inline QString facePath(int face)
{
    return QStringLiteral("surface/surface%1.png").arg(face, 4, 10, QLatin1Char('0'));
}

// A white background with a black rectangle inset by one pixel: the shape is that rectangle.
inline bool writeFace(const QString &directory, int face)
{
    const QSize size = faceSize(face);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(1, 1, size.width() - 2, size.height() - 2, Qt::black);
    return picture.save(directory + QLatin1Char('/') + facePath(face), "PNG");
}

// A 1 x 1 GIF89a: Qt reads GIF but cannot write it.
inline bool writeIcon(const QString &directory)
{
    static const unsigned char gif[] = { 'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,
                                         0,    0x80, 0,    0,    0,    0,    0,    0xff, 0xff,
                                         0xff, 0x2c, 0,    0,    0,    0,    1,    0,    1,
                                         0,    0,    2,    2,    0x44, 1,    0,    0x3b };
    QFile file(directory + QStringLiteral("/list.gif"));
    return file.open(QIODevice::WriteOnly)
            && file.write(reinterpret_cast<const char *>(gif), sizeof gif) == qint64(sizeof gif);
}

inline bool writePictures(const QString &directory)
{
    if (!QDir(directory).mkpath(QStringLiteral("surface")))
        return false;
    for (int face = 0; face < 10; ++face)
        if (!writeFace(directory, face))
            return false;
    return writeIcon(directory);
}

// A temporary directory made the working directory for the fixture's lifetime.
class WorkingDirectory
{
public:
    WorkingDirectory() : previous(QDir::currentPath()) { QDir::setCurrent(dir.path()); }
    ~WorkingDirectory() { QDir::setCurrent(previous); }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    bool isValid() const { return dir.isValid(); }
    QString path() const { return dir.path(); }

private:
    QTemporaryDir dir;
    QString previous;
};

// Everything written to one file descriptor while this lives.
class Capture
{
public:
    explicit Capture(int fd) : fd(fd)
    {
        std::fflush(nullptr);
        char name[] = "/tmp/captureXXXXXX";
        file = mkstemp(name);
        unlink(name);
        saved = dup(fd);
        dup2(file, fd);
    }
    ~Capture()
    {
        restore();
        close(file);
    }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    QByteArray text()
    {
        restore();
        QByteArray all;
        char buffer[4096];
        lseek(file, 0, SEEK_SET);
        for (ssize_t n; (n = read(file, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        return all;
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(nullptr);
        dup2(saved, fd);
        close(saved);
        saved = -1;
    }

    int fd;
    int file = -1;
    int saved = -1;
};

} // namespace fixture
