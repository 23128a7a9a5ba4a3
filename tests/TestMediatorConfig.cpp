// Window positions in the settings file: loading, saving and every way the file can fail.

#include "Controller.h"
#include "DesktopShell.h"
#include "FileAccess.h"
#include "Mediator.h"
#include "MediatorAccess.h"
#include "MediatorFixture.h"
#include "TalkShell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where the windows stand before loading, so that "not moved" can be told from 0, 0.
const QPoint DESKTOP_BEFORE(111, 222);
const QPoint TALK_BEFORE(333, 444);
const QString UNPRIVILEGED = QStringLiteral("VESPALIA_UNPRIVILEGED_CASE");
// A stored file with an entry of its own beside the four positions.
const QByteArray OLD_CONFIG = "name=tirune\r\ndesktopShell.x=10\r\ndesktopShell.y=20\r\n"
                              "talkShell.x=30\r\ntalkShell.y=40\r\n";

QByteArray readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &name, const QByteArray &content)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The entry lines of a saved file, in their order; every line must end with CR LF.
QStringList entryLines(const QByteArray &content)
{
    QStringList lines;
    if (content.isEmpty())
        return lines;
    if (!content.endsWith("\r\n"))
        return { QStringLiteral("<no CR LF at the end>") };
    for (const QByteArray &line : content.chopped(1).split('\n')) {
        if (!line.endsWith('\r'))
            return { QStringLiteral("<a line without CR LF>") };
        if (!line.startsWith('#'))
            lines.append(QString::fromLatin1(line.chopped(1)));
    }
    return lines;
}

QStringList positionLines(QPoint desktop, QPoint talk)
{
    return { QStringLiteral("talkShell.x=%1").arg(talk.x()),
             QStringLiteral("talkShell.y=%1").arg(talk.y()),
             QStringLiteral("desktopShell.y=%1").arg(desktop.y()),
             QStringLiteral("desktopShell.x=%1").arg(desktop.x()) };
}

QStringList sorted(QStringList lines)
{
    lines.sort();
    return lines;
}

ino_t inodeOf(const QString &name)
{
    struct stat status {};
    return stat(qPrintable(name), &status) == 0 ? status.st_ino : 0;
}

bool isRoot()
{
    return geteuid() == 0;
}

} // namespace

class TestMediatorConfig : public QObject, private fixture::Controller
{
    Q_OBJECT

private slots:
    void cleanup();

    void load_data();
    void load();
    void saveWritesTheFourKeys();
    void directory();
    void readError();
    void otherKinds_data();
    void otherKinds();
    void failedWrite();
    void fullDiskInPlace();
    void keepsOwnerAndMode_data();
    void keepsOwnerAndMode();
    void unprivileged_data();
    void unprivileged();
    void unreadOrLinked_data();
    void unreadOrLinked();

private:
    // Builds everything that comes before loading, in the working directory.
    void build();
    QPoint desktopAt() const { return access->desktopShell()->getMyShell()->pos(); }
    QPoint talkAt() const { return access->talkShell()->getLocation(); }
    void place(QPoint desktop, QPoint talk);
    // stderr of a load, or of a save of the current positions.
    QByteArray loadConfig();
    QByteArray notifyToChangeConfig();
    // Runs the current case of `testCase` in `directory` as a user for whom permissions bind.
    void runUnprivileged(const QString &directory, void (TestMediatorConfig::*testCase)());
};

void TestMediatorConfig::cleanup()
{
    tearDown();
}

void TestMediatorConfig::build()
{
    // The unprivileged child runs in the directory its parent prepared.
    const bool child = qEnvironmentVariableIsSet(qPrintable(UNPRIVILEGED));
    QVERIFY(setUp(Steps::BeforeSettings, child ? Directory::Current : Directory::Own));
    place(DESKTOP_BEFORE, TALK_BEFORE);
}

void TestMediatorConfig::place(QPoint desktop, QPoint talk)
{
    access->desktopShell()->setLocation(desktop.x(), desktop.y());
    access->talkShell()->setLocation(talk.x(), talk.y());
    QCOMPARE(desktopAt(), desktop);
    QCOMPARE(talkAt(), talk);
}

QByteArray TestMediatorConfig::loadConfig()
{
    fixture::Capture error(STDERR_FILENO);
    mediator->loadConfig();
    return error.text();
}

QByteArray TestMediatorConfig::notifyToChangeConfig()
{
    fixture::Capture error(STDERR_FILENO);
    mediator->notifyToChangeConfig();
    return error.text();
}

void TestMediatorConfig::load_data()
{
    QTest::addColumn<QByteArray>("content"); // of "config"; null: no such file
    QTest::addColumn<std::optional<QPoint>>("desktop"); // after loading; none: not moved
    QTest::addColumn<std::optional<QPoint>>("talk");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QStringList>("kept"); // entries that every save writes back
    // Saves write the file; else each one reports and leaves it as it was.
    QTest::addColumn<bool>("saved");

    using P = std::optional<QPoint>;
    const QByteArray four = "desktopShell.x=10\r\ndesktopShell.y=20\r\n"
                            "talkShell.x=30\r\ntalkShell.y=40\r\n";
    QTest::newRow("missing") << QByteArray() << P({ 0, 0 }) << P({ 0, 0 }) << false
                             << QStringList() << true;
    QTest::newRow("empty") << QByteArray("") << P({ 0, 0 }) << P({ 0, 0 }) << false
                           << QStringList() << true;
    QTest::newRow("all four") << four << P({ 10, 20 }) << P({ 30, 40 }) << false << QStringList() << true;
    QTest::newRow("letters") << QByteArray(four).replace("=10", "=ten") << P({ 0, 20 })
                             << P({ 30, 40 }) << false << QStringList() << true;
    QTest::newRow("key missing") << QByteArray(four).replace("talkShell.y=40\r\n", "")
                                 << P({ 10, 20 }) << P({ 30, 0 }) << false << QStringList() << true;
    QTest::newRow("negative") << QByteArray(four).replace("=30", "=-40").replace("=20", "=-7")
                              << P({ 10, -7 }) << P({ -40, 40 }) << false << QStringList() << true;
    QTest::newRow("unknown keys, comments and blank lines")
            << "# a comment\n\n! another\n   \nname=tirune\n" + four + "mood = sleepy\n"
            << P({ 10, 20 }) << P({ 30, 40 }) << false
            << QStringList { "name=tirune", "mood=sleepy" } << true;
    QTest::newRow("format error halfway")
            << QByteArray("name=tirune\ndesktopShell.x=10\nbad=\\u00zz\ntalkShell.x=30\nlater=1\n")
            << P() << P() << true << QStringList() << false;
    // A Windows path typed by hand: "\\u" starts an escape.
    QTest::newRow("a backslash typed by hand")
            << QByteArray("desktopShell.x=10\nnote=C:\\users\\me\ntalkShell.x=30\n") << P() << P()
            << true << QStringList() << false;
}

void TestMediatorConfig::load()
{
    QFETCH(QByteArray, content);
    QFETCH(std::optional<QPoint>, desktop);
    QFETCH(std::optional<QPoint>, talk);
    QFETCH(bool, reported);
    QFETCH(QStringList, kept);
    QFETCH(bool, saved);

    build();
    if (!content.isNull())
        QVERIFY(writeAll(QStringLiteral("config"), content));
    // Loading a file that opens puts a fresh table in place of this one.
    access->properties().put(QStringLiteral("stale"), QStringLiteral("1"));

    const QByteArray report = loadConfig();
    QCOMPARE(!report.isEmpty(), reported);
    if (reported)
        QVERIFY2(report.contains("config"), report.constData());
    QCOMPARE(desktopAt(), desktop.value_or(DESKTOP_BEFORE));
    QCOMPARE(talkAt(), talk.value_or(TALK_BEFORE));
    if (content.isEmpty()) {
        // Created empty; where the placed talk window reports its move, saved at once.
        QVERIFY(QFileInfo(QStringLiteral("config")).isFile());
        const QStringList lines = entryLines(readAll(QStringLiteral("config")));
        if (!lines.isEmpty())
            QCOMPARE(lines, positionLines({ 0, 0 }, { 0, 0 }));
    }

    if (!saved) {
        // A file read only in part holds more than the table: no save may cut it.
        for (int save = 0; save < 2; ++save) {
            const QByteArray report = notifyToChangeConfig();
            QVERIFY2(report.contains("\"config\"") && report.contains("kept as it is"),
                     report.constData());
        }
        QCOMPARE(readAll(QStringLiteral("config")), content);
        QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden),
                 QStringList({ "config", "list.gif" }));
        return;
    }
    // Every save writes the places the windows have now, and keeps every other entry.
    for (const QPoint offset : { QPoint(5, 6), QPoint(-3, 0) }) {
        place(desktopAt() + offset, talkAt() - offset);
        QCOMPARE(notifyToChangeConfig(), QByteArray());
        const QStringList lines = entryLines(readAll(QStringLiteral("config")));
        // The table decides where other keys go; the four alone come in a fixed order.
        if (kept.isEmpty())
            QCOMPARE(lines, positionLines(desktopAt(), talkAt()));
        else
            QCOMPARE(sorted(lines), sorted(positionLines(desktopAt(), talkAt()) + kept));
    }
}

void TestMediatorConfig::saveWritesTheFourKeys()
{
    build();
    QCOMPARE(loadConfig(), QByteArray());
    place({ 1, 2 }, { 3, 4 });
    QCOMPARE(notifyToChangeConfig(), QByteArray());
    const QByteArray content = readAll(QStringLiteral("config"));
    QVERIFY2(content.startsWith("#Configration Infomation\r\n#"), content.constData());
    QCOMPARE(content.count('\n'), 6);
    QCOMPARE(entryLines(content), positionLines({ 1, 2 }, { 3, 4 }));
    // Written again though nothing moved.
    QVERIFY(QFile::remove(QStringLiteral("config")));
    QCOMPARE(notifyToChangeConfig(), QByteArray());
    QCOMPARE(entryLines(readAll(QStringLiteral("config"))), positionLines({ 1, 2 }, { 3, 4 }));
}

void TestMediatorConfig::directory()
{
    build();
    QVERIFY(QDir().mkdir(QStringLiteral("config")));

    const QByteArray report = loadConfig();
    QVERIFY2(report.contains("config"), report.constData());
    QCOMPARE(desktopAt(), DESKTOP_BEFORE);
    QCOMPARE(talkAt(), TALK_BEFORE);
    for (int save = 0; save < 2; ++save)
        QVERIFY(notifyToChangeConfig().contains("config"));
    QVERIFY(QFileInfo(QStringLiteral("config")).isDir());
    QVERIFY(QDir(QStringLiteral("config")).isEmpty());
}

// A file that opens but fails at the first read.
void TestMediatorConfig::readError()
{
    build();
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), QStringLiteral("config")));

    const QByteArray report = loadConfig();
    QVERIFY2(report.contains("config"), report.constData());
    QCOMPARE(desktopAt(), DESKTOP_BEFORE);
    QCOMPARE(talkAt(), TALK_BEFORE);
    // Nothing is written through the link: it was not read to its end.
    QVERIFY(notifyToChangeConfig().contains("kept as it is"));
    QCOMPARE(QFileInfo(QStringLiteral("config")).symLinkTarget(), QStringLiteral("/proc/self/mem"));
}

// "config" as something other than a regular file of its own: loading must neither block nor
// read it, and no save may replace it or wait on it. Through a link, the target counts.
void TestMediatorConfig::otherKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("reason"); // of the load's report; empty: loaded
    QTest::addColumn<QString>("savedTo"); // where saves write; empty: nowhere

    QTest::newRow("FIFO") << "fifo" << QByteArray("not a regular file") << QString();
    QTest::newRow("socket") << "socket" << QByteArray("not a regular file") << QString();
    // Read, it would never end.
    QTest::newRow("link to a device") << "/dev/zero" << QByteArray("not a regular file")
                                      << QString();
    QTest::newRow("link to a directory") << "/" << QByteArray("Is a directory") << QString();
    // Opening fails, and the name is taken: not "cannot create".
    QTest::newRow("dangling link") << "target" << QByteArray("cannot open \"config\": No such file")
                                   << "target";
    QTest::newRow("link to a file") << "file" << QByteArray() << "target";
}

void TestMediatorConfig::otherKinds()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, reason);
    QFETCH(QString, savedTo);

    build();
    const QString config = QStringLiteral("config");
    int socketFd = -1;
    if (kind == "fifo") {
        QCOMPARE(mkfifo("config", 0644), 0);
    } else if (kind == "socket") {
        socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "config");
        QCOMPARE(bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == "file") {
        QVERIFY(writeAll(QStringLiteral("target"), OLD_CONFIG));
        QVERIFY(QFile::link(QStringLiteral("target"), config));
    } else {
        QVERIFY(QFile::link(kind, config));
    }
    struct stat before {};
    QCOMPARE(lstat("config", &before), 0);

    const QByteArray report = loadConfig();
    if (reason.isEmpty()) {
        QCOMPARE(report, QByteArray());
        QCOMPARE(desktopAt(), QPoint(10, 20));
    } else {
        QVERIFY2(report.contains("config") && report.contains(reason), report.constData());
        QCOMPARE(desktopAt(), DESKTOP_BEFORE);
        QCOMPARE(talkAt(), TALK_BEFORE);
    }
    place({ 1, 2 }, { 3, 4 });
    for (int save = 0; save < 2; ++save) {
        const QByteArray saveReport = notifyToChangeConfig();
        QVERIFY2(saveReport.isEmpty() == !savedTo.isEmpty(), saveReport.constData());
    }
    struct stat after {};
    QCOMPARE(lstat("config", &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
    if (!savedTo.isEmpty()) {
        QStringList expected = positionLines({ 1, 2 }, { 3, 4 });
        if (kind == "file")
            expected << QStringLiteral("name=tirune");
        QCOMPARE(sorted(entryLines(readAll(savedTo))), sorted(expected));
    }
    // Nothing new beside it: no temporary file left, nothing created in its place.
    QStringList names = QDir().entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                         | QDir::NoDotAndDotDot);
    names.removeOne(QStringLiteral("surface"));
    names.removeOne(QStringLiteral("list.gif"));
    names.removeOne(config);
    names.removeOne(savedTo);
    QCOMPARE(names, QStringList());
    if (socketFd >= 0)
        close(socketFd);
}

// A file size limit makes the write fail for real, for any user.
void TestMediatorConfig::failedWrite()
{
    build();
    QVERIFY(writeAll(QStringLiteral("config"), OLD_CONFIG));
    QCOMPARE(loadConfig(), QByteArray());
    place({ 7, 8 }, { 9, 10 });

    rlimit limit {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 40; // less than the comment and the date line
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QByteArray report = notifyToChangeConfig();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // The report itself was cut at the limit, since it was captured to a file.
    QVERIFY2(report.contains("config"), report.constData());
    QCOMPARE(readAll(QStringLiteral("config")), OLD_CONFIG);
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Hidden),
             QStringList({ "config", "list.gif" }));
    // The table kept the new places for the next save.
    QCOMPARE(notifyToChangeConfig(), QByteArray());
    QCOMPARE(sorted(entryLines(readAll(QStringLiteral("config")))),
             sorted(positionLines({ 7, 8 }, { 9, 10 }) << "name=tirune"));
}

// Where the text is written over the old one, a full disk or a size limit must fail before
// the old text is touched.
void TestMediatorConfig::fullDiskInPlace()
{
    dir = std::make_unique<fixture::WorkingDirectory>();
    QVERIFY(writeAll(QStringLiteral("config"), OLD_CONFIG));
    const QByteArray text = QByteArray(200, 'x');

    rlimit limit {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = OLD_CONFIG.size() + 10;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
    QString error;
    const bool written = writeInPlace(QStringLiteral("config"), text, error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    QVERIFY(!written);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(QStringLiteral("config")), OLD_CONFIG);
    // With room, the whole text, and nothing of the old one after it.
    QVERIFY(writeInPlace(QStringLiteral("config"), "short", error));
    QCOMPARE(readAll(QStringLiteral("config")), QByteArray("short"));
}

// A save replaces "config" with a file of the same owner, group and mode, so that a run as
// root leaves the user's file the user's and a read-only file read-only.
void TestMediatorConfig::keepsOwnerAndMode_data()
{
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("mode");

    QTest::newRow("another user's") << 65534 << 65534 << 0640;
    QTest::newRow("read-only") << 0 << 0 << 0444;
    QTest::newRow("another group's") << 0 << 65534 << 0664;
}

void TestMediatorConfig::keepsOwnerAndMode()
{
    QFETCH(int, owner);
    QFETCH(int, group);
    QFETCH(int, mode);

    if (!isRoot())
        QSKIP("only root can give a file to another user");
    build();
    QVERIFY(writeAll(QStringLiteral("config"), OLD_CONFIG));
    QCOMPARE(chown("config", uid_t(owner), gid_t(group)), 0);
    QCOMPARE(chmod("config", mode_t(mode)), 0);
    const ino_t inode = inodeOf(QStringLiteral("config"));
    QCOMPARE(loadConfig(), QByteArray());
    place({ 5, 6 }, { 7, 8 });
    QCOMPARE(notifyToChangeConfig(), QByteArray());

    struct stat status {};
    QCOMPARE(stat("config", &status), 0);
    QCOMPARE(int(status.st_uid), owner);
    QCOMPARE(int(status.st_gid), group);
    QCOMPARE(int(status.st_mode & 07777), mode);
    // Replaced whole, not written over.
    QVERIFY(status.st_ino != inode);
    QCOMPARE(sorted(entryLines(readAll(QStringLiteral("config")))),
             sorted(positionLines({ 5, 6 }, { 7, 8 }) << "name=tirune"));
}

// Cases that need a user for whom permissions bind: whether that user may add files to the
// working directory; the mode of "config" (0: no such file) and whether it is that user's.
void TestMediatorConfig::unprivileged_data()
{
    QTest::addColumn<bool>("directoryWritable");
    QTest::addColumn<int>("configMode");
    QTest::addColumn<bool>("userOwnsConfig");
    QTest::addColumn<bool>("rootsGroup"); // "config" belongs to a group the user is not in
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("diskFull"); // a size limit below the new text stands for it

    // A new file renamed over it would need the directory's permission only.
    QTest::newRow("read-only config") << true << 0444 << false << false << true << false << false;
    QTest::newRow("unreadable config") << false << 0 << false << false << false << false << false;
    QTest::newRow("write-only config") << false << 0200 << true << false << false << false << false;
    QTest::newRow("cannot create") << false << -1 << false << false << false << false << false;
    QTest::newRow("directory refuses new files") << false << 0644 << true << false << true << true << false;
    QTest::newRow("directory refuses new files, disk full")
            << false << 0644 << true << false << true << false << true;
    // A new file would be the user's: written over, the file stays another's.
    QTest::newRow("another user's writable config")
            << true << 0666 << false << false << true << true << false;
    QTest::newRow("config of a group the user is not in")
            << true << 0664 << true << true << true << true << false;
}

void TestMediatorConfig::unprivileged()
{
    QFETCH(bool, directoryWritable);
    QFETCH(int, configMode);
    QFETCH(bool, userOwnsConfig);
    QFETCH(bool, rootsGroup);
    QFETCH(bool, loaded);
    QFETCH(bool, saved);
    QFETCH(bool, diskFull);

    const bool child = qEnvironmentVariableIsSet(qPrintable(UNPRIVILEGED));
    if (child) {
        build();
        // Where the file does not open, the table held stays.
        access->properties().put(QStringLiteral("stale"), QStringLiteral("1"));
        const qint64 size = QFileInfo(QStringLiteral("config")).size();
        const QByteArray report = loadConfig();
        // Loading never empties a file that it could not read.
        QCOMPARE(QFileInfo(QStringLiteral("config")).size(), size);
        QCOMPARE(report.isEmpty(), loaded);
        QCOMPARE(desktopAt(), loaded ? QPoint(10, 20) : DESKTOP_BEFORE);
        QCOMPARE(talkAt(), loaded ? QPoint(30, 40) : TALK_BEFORE);
        // Without privileges the case may run in this process: the limit must not outlive it.
        rlimit unlimited {};
        getrlimit(RLIMIT_FSIZE, &unlimited);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (diskFull) {
            const rlimit limit { 40, unlimited.rlim_max };
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        QList<bool> reported;
        for (const QPoint place : { QPoint(1, 2), QPoint(3, 4) }) {
            this->place(place, place * 2);
            reported << !notifyToChangeConfig().isEmpty();
        }
        setrlimit(RLIMIT_FSIZE, &unlimited);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(reported, QList<bool>({ !saved, !saved }));
        return;
    }

    if (isRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root, and setpriv is missing to drop the privileges");
    // The user's own files are all that a user can make.
    if (!isRoot() && (rootsGroup || (!userOwnsConfig && saved)))
        QSKIP("only root can give a file to another user or group");
    const QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString directory = work.path() + QStringLiteral("/run");
    const QString config = directory + QStringLiteral("/config");
    QVERIFY(QDir().mkdir(directory));
    QVERIFY(fixture::writePictures(directory));
    const bool hasConfig = configMode >= 0;
    if (hasConfig) {
        QVERIFY(writeAll(config, OLD_CONFIG));
        QVERIFY(!isRoot() || !userOwnsConfig
                || chown(qPrintable(config), 65534, rootsGroup ? 0 : 65534) == 0);
        QCOMPARE(chmod(qPrintable(config), mode_t(configMode)), 0);
    }
    QCOMPARE(chmod(qPrintable(work.path()), 0755), 0);
    // Root owns the directory when the case runs as nobody; else the user does.
    const mode_t directoryMode = directoryWritable ? (isRoot() ? 0777 : 0755) : (isRoot() ? 0755 : 0555);
    QCOMPARE(chmod(qPrintable(directory), directoryMode), 0);
    const ino_t inode = inodeOf(config);
    struct stat before {};
    stat(qPrintable(config), &before);

    runUnprivileged(directory, &TestMediatorConfig::unprivileged);
    chmod(qPrintable(directory), 0755); // so that it can be removed
    if (hasConfig)
        chmod(qPrintable(config), 0644);
    if (QTest::currentTestFailed())
        return;

    if (!saved) {
        QCOMPARE(QFileInfo::exists(config), hasConfig);
        QCOMPARE(readAll(config), hasConfig ? OLD_CONFIG : QByteArray());
        QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden).size(), hasConfig ? 2 : 1);
        return;
    }
    // Written in place, since no temporary file could be made beside it, or none could be
    // given the old file's owner and group.
    QCOMPARE(inodeOf(config), inode);
    struct stat after {};
    QCOMPARE(stat(qPrintable(config), &after), 0);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QStringList expected = positionLines({ 3, 4 }, { 6, 8 });
    expected << (loaded ? QStringLiteral("name=tirune") : QStringLiteral("stale=1"));
    QCOMPARE(sorted(entryLines(readAll(config))), sorted(expected));
}

// A "config" that was not read to its end holds what the table lacks, and one with more than
// one name is also someone else's file: no save may lose the one or cut the other. Each case
// runs as a user for whom permissions bind.
void TestMediatorConfig::unreadOrLinked_data()
{
    QTest::addColumn<QString>("kind"); // of "config": missing, file, loop, hard link
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("directoryWritable");
    QTest::addColumn<QByteArray>("loadReport"); // in the load's report; empty: loaded
    QTest::addColumn<QByteArray>("saveReport"); // in every save's report; empty: saved
    QTest::addColumn<bool>("replaced"); // a save gives "config" a new inode

    const QByteArray none;
    QTest::newRow("missing: created") << "missing" << 0 << true << none << none << true;
    QTest::newRow("regular file: replaced") << "file" << 0644 << true << none << none << true;
    QTest::newRow("read-only") << "file" << 0444 << true << none << QByteArray("cannot write")
                               << false;
    QTest::newRow("write-only") << "file" << 0200 << true << QByteArray("Permission denied")
                                << QByteArray("kept as it is") << false;
    QTest::newRow("link to itself")
            << "loop" << 0 << true << QByteArray("Too many levels of symbolic links")
            << QByteArray("kept as it is") << false;
    QTest::newRow("hard link") << "hard link" << 0644 << true << none << none << false;
    QTest::newRow("hard link, directory takes no new file")
            << "hard link" << 0644 << false << none << none << false;
}

void TestMediatorConfig::unreadOrLinked()
{
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(bool, directoryWritable);
    QFETCH(QByteArray, loadReport);
    QFETCH(QByteArray, saveReport);
    QFETCH(bool, replaced);

    const QByteArray content = "desktopShell.x=100\r\nuser.note=keep me\r\n";
    if (qEnvironmentVariableIsSet(qPrintable(UNPRIVILEGED))) {
        build();
        const QByteArray report = loadConfig();
        if (loadReport.isEmpty()) {
            QCOMPARE(report, QByteArray());
            QCOMPARE(desktopAt(), QPoint(kind == "missing" ? 0 : 100, 0));
        } else {
            QVERIFY2(report.contains("\"config\"") && report.contains(loadReport),
                     report.constData());
            QCOMPARE(desktopAt(), DESKTOP_BEFORE);
        }
        for (const QPoint place : { QPoint(1, 2), QPoint(3, 4) }) {
            this->place(place, place * 2);
            const QByteArray report = notifyToChangeConfig();
            if (saveReport.isEmpty())
                QCOMPARE(report, QByteArray());
            else
                QVERIFY2(report.contains("\"config\"") && report.contains(saveReport),
                         report.constData());
        }
        return;
    }

    if (isRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root, and setpriv is missing to drop the privileges");
    const QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString directory = work.path() + QStringLiteral("/run");
    const QString config = directory + QStringLiteral("/config");
    // The other name of a hard link, as a dotfile kept in a repository would be.
    const QString other = work.path() + QStringLiteral("/kept-config");
    QVERIFY(QDir().mkdir(directory));
    QVERIFY(fixture::writePictures(directory));
    if (kind == "loop") {
        QCOMPARE(symlink("config", qPrintable(config)), 0);
    } else if (kind != "missing") {
        QVERIFY(writeAll(config, content));
        QVERIFY(!isRoot() || chown(qPrintable(config), 65534, 65534) == 0);
        QCOMPARE(chmod(qPrintable(config), mode_t(mode)), 0);
        if (kind == "hard link")
            QCOMPARE(link(qPrintable(config), qPrintable(other)), 0);
    }
    QCOMPARE(chmod(qPrintable(work.path()), 0755), 0);
    // Root owns the directory when the case runs as nobody; else the user does.
    const mode_t directoryMode =
            directoryWritable ? (isRoot() ? 0777 : 0755) : (isRoot() ? 0755 : 0555);
    QCOMPARE(chmod(qPrintable(directory), directoryMode), 0);
    struct stat before {};
    lstat(qPrintable(config), &before);
    // Held, the old inode cannot be reused for a later save's new file.
    const int held = open(qPrintable(config), O_PATH | O_NOFOLLOW | O_CLOEXEC);

    runUnprivileged(directory, &TestMediatorConfig::unreadOrLinked);
    if (held >= 0)
        close(held);
    struct stat after {};
    const int found = lstat(qPrintable(config), &after);
    chmod(qPrintable(directory), 0755); // so that it can be removed
    if (kind == "file")
        chmod(qPrintable(config), 0644); // so that it can be read
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(found, 0);
    QCOMPARE(after.st_mode & S_IFMT, kind == "loop" ? mode_t(S_IFLNK) : mode_t(S_IFREG));
    if (kind == "loop") {
        char target[16] {};
        QCOMPARE(readlink(qPrintable(config), target, sizeof target - 1), 6);
        QCOMPARE(target, "config");
    } else if (saveReport.isEmpty()) {
        QStringList expected = positionLines({ 3, 4 }, { 6, 8 });
        if (kind != "missing")
            expected << QStringLiteral("user.note=keep me");
        QCOMPARE(sorted(entryLines(readAll(config))), sorted(expected));
    } else {
        QCOMPARE(readAll(config), content);
        QCOMPARE(after.st_mode, before.st_mode);
    }
    if (kind != "missing" && kind != "loop")
        QCOMPARE(after.st_ino != before.st_ino, replaced);
    if (kind == "hard link") {
        QCOMPARE(int(after.st_nlink), 2);
        QCOMPARE(readAll(other), readAll(config));
    }
    // Nothing left beside it, and nothing put in its place.
    QCOMPARE(QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                       | QDir::NoDotAndDotDot),
             QStringList({ "config", "list.gif", "surface" }));
}

void TestMediatorConfig::runUnprivileged(const QString &directory,
                                         void (TestMediatorConfig::*testCase)())
{
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (!isRoot()) {
        // Permissions already bind: run the case here.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(directory);
        qputenv(qPrintable(UNPRIVILEGED), "1");
        (this->*testCase)();
        qunsetenv(qPrintable(UNPRIVILEGED));
        cleanup();
        QDir::setCurrent(previous);
        return;
    }
    // A copy of this test where that user can reach it: the build tree may be closed to them.
    const QString program = QFileInfo(directory).path() + QStringLiteral("/test");
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QCOMPARE(chmod(qPrintable(program), 0755), 0);

    QProcess process;
    process.setWorkingDirectory(directory);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(UNPRIVILEGED, tag);
    const QString runtime = QFileInfo(directory).path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkdir(runtime));
    QCOMPARE(chown(qPrintable(runtime), 65534, 65534), 0);
    QCOMPARE(chmod(qPrintable(runtime), 0700), 0);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("setpriv"),
                  { "--reuid=65534", "--regid=65534", "--clear-groups", "--", program,
                    function + QLatin1Char(':') + tag });
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
    QFile::remove(program);
}

QTEST_MAIN(TestMediatorConfig)
#include "TestMediatorConfig.moc"
