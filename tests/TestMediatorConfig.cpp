// Window positions in the settings file: loading, saving and every way the file can fail.

#include "DesktopShell.h"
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
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>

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

class TestMediatorConfig : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void load_data();
    void load();
    void saveWritesTheFourKeys();
    void directory();
    void readError();
    void failedWrite();
    void unprivileged_data();
    void unprivileged();

private:
    // Builds everything that comes before loading, in the working directory.
    void build();
    QPoint desktopAt() const { return access->desktopShell()->getMyShell()->pos(); }
    QPoint talkAt() const { return access->talkShell()->getLocation(); }
    void place(QPoint desktop, QPoint talk);
    // stderr of a load, or of a save of the current positions.
    QByteArray loadConfig();
    QByteArray notifyToChangeConfig();
    void runUnprivileged(const QString &directory);

    std::unique_ptr<fixture::WorkingDirectory> dir;
    std::unique_ptr<Mediator> mediator;
    std::unique_ptr<MediatorAccess> access;
};

void TestMediatorConfig::cleanup()
{
    access.reset();
    mediator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir.reset();
}

void TestMediatorConfig::build()
{
    if (!qEnvironmentVariableIsSet(qPrintable(UNPRIVILEGED))) {
        dir = std::make_unique<fixture::WorkingDirectory>();
        QVERIFY(dir->isValid());
        QVERIFY(fixture::writePictures(dir->path()));
    }
    mediator = std::make_unique<Mediator>();
    access = std::make_unique<MediatorAccess>(*mediator);
    mediator->setDisplay(qApp);
    access->buildWidgets();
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

    using P = std::optional<QPoint>;
    const QByteArray four = "desktopShell.x=10\r\ndesktopShell.y=20\r\n"
                            "talkShell.x=30\r\ntalkShell.y=40\r\n";
    QTest::newRow("missing") << QByteArray() << P({ 0, 0 }) << P({ 0, 0 }) << false
                             << QStringList();
    QTest::newRow("empty") << QByteArray("") << P({ 0, 0 }) << P({ 0, 0 }) << false
                           << QStringList();
    QTest::newRow("all four") << four << P({ 10, 20 }) << P({ 30, 40 }) << false << QStringList();
    QTest::newRow("letters") << QByteArray(four).replace("=10", "=ten") << P({ 0, 20 })
                             << P({ 30, 40 }) << false << QStringList();
    QTest::newRow("key missing") << QByteArray(four).replace("talkShell.y=40\r\n", "")
                                 << P({ 10, 20 }) << P({ 30, 0 }) << false << QStringList();
    QTest::newRow("negative") << QByteArray(four).replace("=30", "=-40").replace("=20", "=-7")
                              << P({ 10, -7 }) << P({ -40, 40 }) << false << QStringList();
    QTest::newRow("unknown keys, comments and blank lines")
            << "# a comment\n\n! another\n   \nname=tirune\n" + four + "mood = sleepy\n"
            << P({ 10, 20 }) << P({ 30, 40 }) << false
            << QStringList { "name=tirune", "mood=sleepy" };
    QTest::newRow("format error halfway")
            << QByteArray("name=tirune\ndesktopShell.x=10\nbad=\\u00zz\ntalkShell.x=30\nlater=1\n")
            << P() << P() << true << QStringList { "name=tirune" };
}

void TestMediatorConfig::load()
{
    QFETCH(QByteArray, content);
    QFETCH(std::optional<QPoint>, desktop);
    QFETCH(std::optional<QPoint>, talk);
    QFETCH(bool, reported);
    QFETCH(QStringList, kept);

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

// Cases that need a user for whom permissions bind: whether that user may add files to the
// working directory; the mode of "config" (0: no such file) and whether it is that user's.
void TestMediatorConfig::unprivileged_data()
{
    QTest::addColumn<bool>("directoryWritable");
    QTest::addColumn<int>("configMode");
    QTest::addColumn<bool>("userOwnsConfig");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("saved");

    // A new file renamed over it would need the directory's permission only.
    QTest::newRow("read-only config") << true << 0444 << false << true << false;
    QTest::newRow("unreadable config") << false << 0 << false << false << false;
    QTest::newRow("write-only config") << false << 0200 << true << false << true;
    QTest::newRow("cannot create") << false << -1 << false << false << false;
    QTest::newRow("directory refuses new files") << false << 0644 << true << true << true;
}

void TestMediatorConfig::unprivileged()
{
    QFETCH(bool, directoryWritable);
    QFETCH(int, configMode);
    QFETCH(bool, userOwnsConfig);
    QFETCH(bool, loaded);
    QFETCH(bool, saved);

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
        for (const QPoint place : { QPoint(1, 2), QPoint(3, 4) }) {
            this->place(place, place * 2);
            QCOMPARE(notifyToChangeConfig().isEmpty(), saved);
        }
        return;
    }

    if (isRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("running as root, and setpriv is missing to drop the privileges");
    const QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString directory = work.path() + QStringLiteral("/run");
    const QString config = directory + QStringLiteral("/config");
    QVERIFY(QDir().mkdir(directory));
    QVERIFY(fixture::writePictures(directory));
    const bool hasConfig = configMode >= 0;
    if (hasConfig) {
        QVERIFY(writeAll(config, OLD_CONFIG));
        QVERIFY(!isRoot() || !userOwnsConfig || chown(qPrintable(config), 65534, 65534) == 0);
        QCOMPARE(chmod(qPrintable(config), mode_t(configMode)), 0);
    }
    QCOMPARE(chmod(qPrintable(work.path()), 0755), 0);
    // Root owns the directory when the case runs as nobody; else the user does.
    const mode_t directoryMode = directoryWritable ? (isRoot() ? 0777 : 0755) : (isRoot() ? 0755 : 0555);
    QCOMPARE(chmod(qPrintable(directory), directoryMode), 0);
    const ino_t inode = inodeOf(config);

    runUnprivileged(directory);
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
    // Written in place, since no temporary file could be made beside it.
    QCOMPARE(inodeOf(config), inode);
    QStringList expected = positionLines({ 3, 4 }, { 6, 8 });
    expected << (loaded ? QStringLiteral("name=tirune") : QStringLiteral("stale=1"));
    QCOMPARE(sorted(entryLines(readAll(config))), sorted(expected));
}

void TestMediatorConfig::runUnprivileged(const QString &directory)
{
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (!isRoot()) {
        // Permissions already bind: run the case here.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(directory);
        qputenv(qPrintable(UNPRIVILEGED), "1");
        unprivileged();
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
                    QStringLiteral("unprivileged:") + tag });
    QVERIFY(process.waitForFinished(60000));
    const QByteArray output = process.readAll();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             output.constData());
    QFile::remove(program);
}

QTEST_MAIN(TestMediatorConfig)
#include "TestMediatorConfig.moc"
