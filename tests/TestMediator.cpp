// The conversation: keys of the input line, the coloured talk log, the persons and her reactions.

#include "Application.h"
#include "Debugger.h"
#include "DesktopShell.h"
#include "MediatorFixture.h"
#include "Mediator.h"
#include "TalkShell.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

const QString HINT = QStringLiteral("Ctrl-Enterで話しかけてね。");
const QString USER = QStringLiteral("おにーちゃん：");
const QString HER = QStringLiteral("てぃるね：");

// A speaker that is neither of the two.
class Stranger : public Person
{
public:
    using Person::Person;
    QString toString() const override { return name; }
    void talk(const QString &, const QString &) override { }
};

// What the talk log and the character window looked like at one change of the log.
struct Change
{
    bool text; // else a change of format
    int caret;
    bool selection;
    int end;
    bool disposed; // the character window
    QSize face;
    StyleRange range;
};

// One line of the expected log: its length in the log's positions and its colour.
struct Line
{
    int length;
    QColor colour;
};

// One property of the built interface, read from the widgets (or found by using them).
using Reading = std::function<QVariant()>;

// A picture's size and pixels, to compare an icon with the file it was loaded from.
QString pixelsOf(const QImage &picture)
{
    if (picture.isNull())
        return QStringLiteral("no picture");
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QString text = QStringLiteral("%1x%2").arg(argb.width()).arg(argb.height());
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            text += QStringLiteral(" %1").arg(argb.pixel(x, y), 8, 16, QLatin1Char('0'));
    return text;
}

QString pixelsOf(const QIcon &icon)
{
    if (icon.isNull() || icon.availableSizes().isEmpty())
        return QStringLiteral("no picture");
    return pixelsOf(icon.pixmap(icon.availableSizes().first()).toImage());
}

const QString LIST = QStringLiteral("list.gif");

// "list.gif" where the icon shows that picture's pixels, else what it shows.
QString iconPicture(const QIcon &icon)
{
    const QImage file(LIST);
    if (file.isNull())
        return QStringLiteral("no picture in list.gif");
    const QString shown = pixelsOf(icon);
    return shown == pixelsOf(file) ? LIST : shown;
}

// Runs its action and then throws from its event handler, as a failing handler would.
class FailingHandler : public QObject
{
public:
    explicit FailingHandler(std::function<void()> action) : action(std::move(action)) { }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        action();
        throw std::runtime_error("a handler failed");
    }

private:
    std::function<void()> action;
};

// Counts the events that reach it.
class Receiver : public QObject
{
public:
    int events = 0;
    bool event(QEvent *event) override
    {
        events += event->type() == QEvent::User;
        return QObject::event(event);
    }
};

} // namespace

Q_DECLARE_METATYPE(Reading)

class MediatorTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keys_data();
    void keys();
    void workedExchange();
    void oldLinesKeepColours();
    void unusualMessages_data();
    void unusualMessages();
    void caretFollowsEveryAppend();
    void keywords_data();
    void keywords();
    void farewell();
    void faceFailsAtReaction_data();
    void faceFailsAtReaction();
    void faceInAnotherFormat();
    void persons();
    void strangerOnlyDebugs();
    void hookWritesNothing();
    void builtInterface_data();
    void builtInterface();
    void menuEndsTheRunAfterTheCloseBox();
    void handlerErrorEndsTheLoop();

private:
    void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat = false);
    QSize face() const { return mediator->desktopShell->getMyShell()->size(); }
    QString log() const { return mediator->textArea->toPlainText(); }
    int end() const { return mediator->textArea->document()->characterCount() - 1; }
    // The foreground of every position of the log, line separators included.
    QList<QColor> colours() const;
    void verifyColours(const QList<Line> &lines);
    // Shows the talk window and waits until it is on screen; false when it is not in time.
    bool showTalkWindow();

    std::unique_ptr<fixture::WorkingDirectory> dir;
    std::unique_ptr<Mediator> mediator;
    QList<Change> changes;
    Qt::KeyboardModifiers held;
};

void MediatorTest::init()
{
    dir = std::make_unique<fixture::WorkingDirectory>();
    QVERIFY(dir->isValid());
    QVERIFY(fixture::writePictures(dir->path()));
    mediator = std::make_unique<Mediator>();
    mediator->setDisplay(qApp);
    mediator->build();
    changes.clear();
    held = Qt::NoModifier;
    // Connected after the controller's own listener, so it sees the log as that left it.
    connect(mediator->textArea->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                const QTextCursor caret = mediator->textArea->textCursor();
                const bool disposed = mediator->desktopShell->isDisposed();
                changes.append({ added != removed, caret.position(), caret.hasSelection(), end(),
                                 disposed, disposed ? QSize() : face(), mediator->range });
            });
}

void MediatorTest::cleanup()
{
    // An error left pending would swallow every later event of the run.
    try {
        static_cast<Application *>(qApp)->rethrowPendingError();
    } catch (...) {
        QFAIL("a handler's error was never rethrown");
    }
    mediator.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dir.reset();
}

void MediatorTest::sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat)
{
    const Qt::KeyboardModifier modifier = key == Qt::Key_Control ? Qt::ControlModifier
            : key == Qt::Key_Shift                               ? Qt::ShiftModifier
                                                                 : Qt::NoModifier;
    // Qt reports a modifier's own press without it and its release with it.
    if (type == QEvent::KeyRelease && !autoRepeat)
        held &= ~modifier;
    QKeyEvent event(type, key, held, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
    if (type == QEvent::KeyPress)
        held |= modifier;
}

QList<QColor> MediatorTest::colours() const
{
    QList<QColor> result;
    const QTextDocument *document = mediator->textArea->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            for (int i = 0; i < fragment.length(); ++i)
                result.append(fragment.charFormat().foreground().color());
        }
        // A block's character format is the one of the separator before it.
        if (block.next().isValid())
            result.append(block.next().charFormat().foreground().color());
    }
    return result;
}

void MediatorTest::verifyColours(const QList<Line> &lines)
{
    QList<QColor> expected;
    for (const Line &line : lines)
        for (int i = 0; i < line.length; ++i)
            expected.append(line.colour);
    QCOMPARE(mediator->textCount, int(expected.size()));
    QCOMPARE(end(), int(expected.size()));
    QCOMPARE(colours(), expected);
}

// Steps: "+K" press, "-K" release, "~K" auto-repeat release, "@log" / "@input" move the focus,
// "*" refill the input line without keys (as an input method does).
void MediatorTest::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("sent");
    QTest::addColumn<bool>("armed");

    const QString text = QStringLiteral("hello");
    QTest::newRow("hint as built") << QString() << "+Ctrl +Return" << 1 << false;
    QTest::newRow("Ctrl+Enter") << text << "+Ctrl +Return -Return -Ctrl" << 1 << false;
    QTest::newRow("Ctrl held, Enter twice") << text << "+Ctrl +Return -Return * +Return" << 1 << false;
    QTest::newRow("Enter pressed again before its release")
            << text << "+Ctrl +Return * +Return" << 1 << false;
    QTest::newRow("Ctrl pressed and released, then Enter")
            << text << "+Ctrl -Ctrl +Return" << 0 << false;
    QTest::newRow("Ctrl held, V pressed and released, then Enter")
            << text << "+Ctrl +V -V +Return" << 0 << false;
    QTest::newRow("Enter alone") << text << "+Return -Return" << 0 << false;
    QTest::newRow("keypad Enter") << text << "+Ctrl +Enter" << 0 << true;
    QTest::newRow("Shift then Ctrl") << text << "+Shift +Ctrl +Return" << 1 << false;
    QTest::newRow("Ctrl then Shift") << text << "+Ctrl +Shift +Return" << 1 << false;
    QTest::newRow("Ctrl released in the log")
            << text << "+Ctrl @log -Ctrl @input +Return" << 1 << false;
    QTest::newRow("Ctrl+Enter in the log") << text << "@log +Ctrl +Return" << 0 << false;
    QTest::newRow("auto-repeat release") << text << "+Ctrl +V ~V +V ~V +Return" << 1 << false;
    QTest::newRow("empty line disarms") << QString("") << "+Ctrl +Return * +Return" << 0 << false;
    QTest::newRow("blanks only") << QString("  ") << "+Ctrl +Return" << 1 << false;
}

void MediatorTest::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, steps);
    QFETCH(int, sent);
    QFETCH(bool, armed);

    QLineEdit *input = mediator->inputText;
    QWidget *talkLog = mediator->textArea;
    const QString typed = text.isNull() ? HINT : text;
    if (!text.isNull())
        input->setText(text);
    mediator->openTalkShell();
    QVERIFY(QTest::qWaitForWindowActive(mediator->talkShell->getShell()));

    const QHash<QString, int> keyCodes = { { "Ctrl", Qt::Key_Control }, { "Shift", Qt::Key_Shift },
                                           { "Return", Qt::Key_Return }, { "Enter", Qt::Key_Enter },
                                           { "V", Qt::Key_V } };
    QWidget *focus = input;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QString name = step.mid(1);
        if (step == QLatin1String("*")) {
            input->setText(QStringLiteral("again"));
        } else if (step.startsWith(QLatin1Char('@'))) {
            focus = name == QLatin1String("log") ? talkLog : input;
            focus->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), focus);
        } else {
            QVERIFY2(keyCodes.contains(name), qPrintable(step));
            const QEvent::Type type = step[0] == QLatin1Char('+') ? QEvent::KeyPress
                                                                  : QEvent::KeyRelease;
            sendKey(focus, type, keyCodes[name], step[0] == QLatin1Char('~'));
        }
    }

    QCOMPARE(log().count(USER), sent);
    if (sent)
        QVERIFY(log().startsWith(USER + typed + QLatin1Char('\n')));
    else
        QCOMPARE(mediator->textCount, 0);
    if (!sent && !steps.contains(QLatin1Char('*')))
        QCOMPARE(input->text(), typed);
    QCOMPARE(mediator->sendMode, armed);
}

void MediatorTest::workedExchange()
{
    mediator->inputText->setText(QStringLiteral("やあ"));
    sendKey(mediator->inputText, QEvent::KeyPress, Qt::Key_Control);
    sendKey(mediator->inputText, QEvent::KeyPress, Qt::Key_Return);

    QCOMPARE(log(), USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n");
    QCOMPARE(mediator->textCount, 29);
    QCOMPARE(face(), fixture::faceSize(5));
    QVERIFY(mediator->inputText->text().isEmpty());
    QVERIFY(!mediator->sendMode);

    // Each colouring is a change of format, seen with the range that made it.
    QList<Change> colourings;
    for (const Change &change : std::as_const(changes))
        if (!change.text)
            colourings.append(change);
    QCOMPARE(colourings.size(), 2);
    QCOMPARE(colourings[0].range.start, 0);
    QCOMPARE(colourings[0].range.length, 10);
    QCOMPARE(colourings[0].range.foreground, QColor(Qt::blue));
    QCOMPARE(colourings[1].range.start, 10);
    QCOMPARE(colourings[1].range.length, 19);
    QCOMPARE(colourings[1].range.foreground, QColor(Qt::red));
    verifyColours({ { 10, Qt::blue }, { 19, Qt::red } });
}

void MediatorTest::oldLinesKeepColours()
{
    for (const char *text : { "やあ", "おい", "xyz" })
        mediator->talk(QString::fromUtf8(text), &mediator->onichan);
    verifyColours({ { 10, Qt::blue },
                    { 19, Qt::red },
                    { 10, Qt::blue },
                    { 11, Qt::red },
                    { 11, Qt::blue },
                    { 12, Qt::red } });
}

void MediatorTest::unusualMessages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length"); // of the user's line, in the log's positions

    QTest::newRow("line feed") << QString("a\nb") << 11;
    // The log keeps CR LF and a lone CR as one separator.
    QTest::newRow("CR LF") << QString("a\r\nb") << 11;
    QTest::newRow("CR") << QString("a\rb") << 11;
    QTest::newRow("paragraph separator") << QString("a\u2029b") << 11;
    QTest::newRow("frame marks") << QString("a\uFDD0b\uFDD1") << 12;
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << 10;
    QTest::newRow("lone surrogate") << QString(QChar(0xD83D)) << 9;
}

void MediatorTest::unusualMessages()
{
    QFETCH(QString, text);
    QFETCH(int, length);

    mediator->talk(text, &mediator->onichan);
    mediator->talk(QStringLiteral("おい"), &mediator->onichan);
    verifyColours({ { length, Qt::blue }, { 12, Qt::red }, { 10, Qt::blue }, { 11, Qt::red } });
    for (const Change &change : std::as_const(changes))
        QVERIFY(change.range.start + change.range.length <= change.end);
}

void MediatorTest::caretFollowsEveryAppend()
{
    mediator->openTalkShell();
    QVERIFY(QTest::qWaitForWindowExposed(mediator->talkShell->getShell()));
    for (int i = 0; i < 20; ++i) {
        // A selection the user made, somewhere in the log.
        QTextCursor selection = mediator->textArea->textCursor();
        selection.setPosition(0);
        selection.setPosition(end() / 2, QTextCursor::KeepAnchor);
        mediator->textArea->setTextCursor(selection);
        mediator->talk(QStringLiteral("line %1").arg(i), &mediator->onichan);
    }
    int appends = 0;
    for (const Change &change : std::as_const(changes)) {
        if (!change.text)
            continue;
        ++appends;
        QCOMPARE(change.caret, change.end);
        QVERIFY(!change.selection);
    }
    QCOMPARE(appends, 40);
    // The view follows the caret down a log longer than the window.
    QVERIFY(mediator->textArea->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(mediator->textArea->viewport()->rect().contains(mediator->textArea->cursorRect()));
}

void MediatorTest::keywords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedFace");
    QTest::addColumn<QString>("reply");

    const QString fallback = QStringLiteral("きづいたよー");
    QTest::newRow("greeting") << QString("やあ") << 5 << QString("こんにちは、おにーちゃん。");
    QTest::newRow("hey") << QString("おい") << 7 << QString("なによー。");
    QTest::newRow("blank before") << QString(" やあ") << 0 << fallback;
    QTest::newRow("blank after") << QString("おい ") << 0 << fallback;
    QTest::newRow("full-width blank") << QString("やあ\u3000") << 0 << fallback;
    QTest::newRow("full-width blank before farewell") << QString("\u3000ばいばい") << 0 << fallback;
    QTest::newRow("katakana") << QString("ヤア") << 0 << fallback;
    QTest::newRow("half-width") << QString("ｵｲ") << 0 << fallback;
    QTest::newRow("decomposed farewell") << QString("\u306F\u3099\u3044\u306F\u3099\u3044") << 0
                                         << fallback;
    QTest::newRow("greeting twice") << QString("やあやあ") << 0 << fallback;
    QTest::newRow("farewell and more") << QString("ばいばいまたね") << 0 << fallback;
    QTest::newRow("her farewell reply") << QString("ばいばーい！") << 0 << fallback;
    QTest::newRow("a face identifier") << QString("0007") << 0 << fallback;
    QTest::newRow("empty") << QString("") << 0 << fallback;
}

void MediatorTest::keywords()
{
    QFETCH(QString, text);
    QFETCH(int, expectedFace);
    QFETCH(QString, reply);

    // Once by herself, once as the user's line goes through the controller.
    const QString line = HER + reply + QLatin1Char('\n');
    for (const QString &expected : { line, line + USER + text + QLatin1Char('\n') + line }) {
        mediator->setTiruneFace(Tirune::FACE_TERE_IKARI);
        if (expected == line)
            mediator->tirune.kiduku(text);
        else
            mediator->talk(text, &mediator->onichan);
        QCOMPARE(log(), expected);
        QCOMPARE(mediator->inputText->text(), expected == line ? HINT : QString());
        QVERIFY(!mediator->desktopShell->isDisposed());
        QCOMPARE(face(), fixture::faceSize(expectedFace));
        QVERIFY(!changes.last().text);
        // The face changed before her line arrived.
        QCOMPARE(changes[changes.size() - 2].face, fixture::faceSize(expectedFace));
    }
}

void MediatorTest::farewell()
{
    mediator->talk(QStringLiteral("ばいばい"), &mediator->onichan);
    QCOMPARE(log(), USER + "ばいばい\n" + HER + "ばいばーい！\n");
    // Her face and her reply come before the window goes.
    QVERIFY(!changes.last().disposed);
    QCOMPARE(changes.last().face, fixture::faceSize(5));
    QVERIFY(mediator->desktopShell->isDisposed());
}

void MediatorTest::faceFailsAtReaction_data()
{
    QTest::addColumn<QByteArray>("content"); // of the face picture; null: removed
    QTest::addColumn<bool>("cutShort"); // content: the first half of another face's file

    QTest::newRow("removed") << QByteArray() << false;
    QTest::newRow("not a picture") << QByteArray("PNG? no.") << false;
    QTest::newRow("PNG cut short") << QByteArray() << true;
}

void MediatorTest::faceFailsAtReaction()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, cutShort);

    if (cutShort) {
        QFile whole(fixture::facePath(4));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.read(whole.size() / 2);
    }
    QVERIFY(QFile::remove(fixture::facePath(5)));
    if (!content.isNull()) {
        QFile file(fixture::facePath(5));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QWidget *window = mediator->desktopShell->getMyShell();
    const QSize size = window->size();
    const QRegion shape = window->windowHandle()->mask();
    QVERIFY(!shape.isEmpty());

    fixture::Capture error(STDERR_FILENO);
    mediator->talk(QStringLiteral("やあ"), &mediator->onichan);
    const QByteArray report = error.text();

    QVERIFY2(report.contains("surface0005.png"), report.constData());
    QCOMPARE(window->size(), size);
    QCOMPARE(window->windowHandle()->mask(), shape);
    QCOMPARE(log(), USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n");
    QCOMPARE(mediator->textCount, 29);
    // The next reaction goes on as usual.
    mediator->talk(QStringLiteral("おい"), &mediator->onichan);
    QCOMPARE(face(), fixture::faceSize(7));
}

// A face is read for what it holds, whatever its name says.
void MediatorTest::faceInAnotherFormat()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(5, 5, 20, 10, Qt::black);
    QVERIFY(picture.save(fixture::facePath(5), "BMP"));

    mediator->talk(QStringLiteral("やあ"), &mediator->onichan);

    QCOMPARE(face(), QSize(40, 30));
    QCOMPARE(mediator->desktopShell->getMyShell()->windowHandle()->mask(),
             QRegion(5, 5, 20, 10));
}

void MediatorTest::persons()
{
    QCOMPARE(mediator->onichan.toString(), QStringLiteral("おにーちゃん"));
    QCOMPARE(mediator->tirune.toString(), QStringLiteral("てぃるね"));

    mediator->onichan.talk(Tirune::FACE_IKARI, QStringLiteral("やあ"));
    QCOMPARE(face(), fixture::faceSize(0));
    QVERIFY(changes.isEmpty());
}

void MediatorTest::strangerOnlyDebugs()
{
    // Told apart by identity, not by an equal name.
    Stranger stranger(mediator.get(), QStringLiteral("おにーちゃん"));
    mediator->talk(QStringLiteral("やあ"), &stranger);
    QVERIFY(changes.isEmpty());
    QCOMPARE(mediator->textCount, 0);
    QCOMPARE(mediator->range.length, 0);
    QVERIFY(!mediator->range.foreground.isValid());
    QCOMPARE(mediator->inputText->text(), HINT);
    QCOMPARE(face(), fixture::faceSize(0));
}

void MediatorTest::hookWritesNothing()
{
    QByteArray out;
    QByteArray error;
    {
        // Qt's own warnings about the offscreen platform are not the hook's.
        const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext &, const QString &) { });
        fixture::Capture outCapture(STDOUT_FILENO);
        fixture::Capture errorCapture(STDERR_FILENO);
        Debugger::debug(QStringLiteral("てぃるね:やあ"));
        Debugger::debug(42);
        mediator->inputText->setText(QStringLiteral("やあ"));
        sendKey(mediator->inputText, QEvent::KeyPress, Qt::Key_Control);
        sendKey(mediator->inputText, QEvent::KeyPress, Qt::Key_Return);
        out = outCapture.text();
        error = errorCapture.text();
        qInstallMessageHandler(previous);
    }
    QCOMPARE(mediator->textCount, 29);
    QCOMPARE(out, QByteArray());
    QCOMPARE(error, QByteArray());
    QVERIFY(!QFile::exists(QStringLiteral("logfile.log")));
}

bool MediatorTest::showTalkWindow()
{
    mediator->openTalkShell();
    return QTest::qWaitForWindowExposed(mediator->talkShell->getShell());
}

void MediatorTest::builtInterface_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<QVariant>("expected");

    const QString exchange = USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n";
    const QString wide = QString(400, u'w');

    QTest::newRow("tray tool tip")
        << Reading([this] { return mediator->trayItem->toolTip(); }) << QVariant("ヴェスパリア");
    QTest::newRow("tray icon")
        << Reading([this] { return iconPicture(mediator->trayItem->icon()); }) << QVariant(LIST);
    QTest::newRow("talk window title")
        << Reading([this] { return mediator->talkShell->getShell()->windowTitle(); })
        << QVariant("talk to my little sister");
    QTest::newRow("talk window icon") << Reading([this] {
        return iconPicture(mediator->talkShell->getShell()->windowIcon());
    }) << QVariant(LIST);
    QTest::newRow("menu items") << Reading([this] {
        QStringList items;
        for (const QAction *action : mediator->menu->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items.join(u'|');
    }) << QVariant("おしまい");
    // Keys that reach the log, a paste included, change nothing in it.
    QTest::newRow("typing into the log") << Reading([this] {
        mediator->talk(QStringLiteral("やあ"), &mediator->onichan);
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        QPlainTextEdit *log = mediator->textArea;
        log->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClicks(log, QStringLiteral("typed"));
        for (const int key : { Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete })
            QTest::keyClick(log, Qt::Key(key));
        QTest::keyClick(log, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(log, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(log, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(log, Qt::Key_Z, Qt::ControlModifier);
        return QVariant(log->toPlainText());
    }) << QVariant(exchange);
    QTest::newRow("vertical scroll bar on an empty log") << Reading([this] {
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        return QVariant(mediator->textArea->verticalScrollBar()->isVisible());
    }) << QVariant(true);
    // A line wider than the log stays one line and reaches beyond the view.
    QTest::newRow("visual lines of a wide line") << Reading([this, wide] {
        mediator->talk(wide, &mediator->onichan);
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        QPlainTextEdit *log = mediator->textArea;
        const QTextBlock first = log->document()->firstBlock();
        const QRectF extent = log->document()->documentLayout()->blockBoundingRect(first);
        if (extent.width() <= log->viewport()->width())
            return QVariant("as wide as the view");
        return QVariant(first.layout()->lineCount());
    }) << QVariant(1);
    QTest::newRow("horizontal scroll bar beside a wide line") << Reading([this, wide] {
        mediator->talk(wide, &mediator->onichan);
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        return QVariant(mediator->textArea->horizontalScrollBar()->isVisible());
    }) << QVariant(false);
}

void MediatorTest::builtInterface()
{
    QFETCH(Reading, reading);
    QFETCH(QVariant, expected);
    QCOMPARE(reading(), expected);
}

void MediatorTest::menuEndsTheRunAfterTheCloseBox()
{
    QWidget *talkWindow = mediator->talkShell->getShell();
    QVERIFY(showTalkWindow());
    QVERIFY(!talkWindow->close()); // the close box's way in
    QVERIFY(!talkWindow->isVisible());

    // What a right-click on the icon raises.
    emit mediator->trayItem->activated(QSystemTrayIcon::Context);
    QMenu *menu = mediator->menu;
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(mediator->desktopShell->isDisposed());
    // The loop ends at once; a timer keeps a failure from hanging the test.
    bool ended = true;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&ended] { ended = false; });
    connect(&guard, &QTimer::timeout, mediator.get(), &Mediator::exit);
    guard.start(5000);
    mediator->runEventLoop();
    QVERIFY(ended);
}

void MediatorTest::handlerErrorEndsTheLoop()
{
    // The handler ends the run before it fails (the farewell's way), so that the loop ends
    // either way: the error must leave it rather than be lost.
    FailingHandler failing([this] { mediator->exit(); });
    Receiver later;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&later, new QEvent(QEvent::User));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, mediator->runEventLoop());
    // No event is delivered after the failed one.
    QCOMPARE(later.events, 0);
}

// The program's own application class, as in a run: errors that escape a handler take its path.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MediatorTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestMediator.moc"
