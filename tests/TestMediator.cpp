// The conversation: keys of the input line, the coloured talk log, the persons and her reactions.

#include "Application.h"
#include "Controller.h"
#include "Debugger.h"
#include "DesktopShell.h"
#include "Mediator.h"
#include "MediatorAccess.h"
#include "MediatorFixture.h"
#include "TalkShell.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPointer>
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
#include <sys/stat.h>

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

// While either window is being hidden or destroyed, sends both what saves the settings at
// other times: a move of the talk window and a mouse release on the character.
class LateEvents : public QObject
{
public:
    LateEvents(QWidget *talk, QWidget *character) : talk(talk), character(character)
    {
        talk->installEventFilter(this);
        character->installEventFilter(this);
    }

    int sent = 0;

    // Posted now, delivered whenever the event loop runs next.
    void post()
    {
        QCoreApplication::postEvent(talk, new QMoveEvent(QPoint(7, 7), QPoint(0, 0)));
        QCoreApplication::postEvent(character, mouseRelease().release());
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Destroy && event->type() != QEvent::Hide)
            return false;
        if (talk) {
            QMoveEvent move(QPoint(5, 5), QPoint(0, 0));
            QCoreApplication::sendEvent(talk, &move);
            ++sent;
        }
        if (character) {
            QCoreApplication::sendEvent(character, mouseRelease().get());
            ++sent;
        }
        return false;
    }

private:
    static std::unique_ptr<QMouseEvent> mouseRelease()
    {
        return std::make_unique<QMouseEvent>(QEvent::MouseButtonRelease, QPointF(1, 1),
                                             QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                                             Qt::NoModifier);
    }

    QPointer<QWidget> talk;
    QPointer<QWidget> character;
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

class TestMediator : public QObject, private fixture::Controller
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
    void lateEventsDuringTeardown_data();
    void lateEventsDuringTeardown();
    void faceFailsAtReaction_data();
    void faceFailsAtReaction();
    void faceInAnotherFormat();
    void longPaste();
    void persons();
    void strangerOnlyDebugs();
    void hookWritesNothing();
    void builtInterface_data();
    void builtInterface();
    void menuEndsTheRunAfterTheCloseBox();
    void handlerErrorEndsTheLoop();

private:
    void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat = false);
    QSize face() const { return access->desktopShell()->getMyShell()->size(); }
    QString log() const { return access->textArea()->toPlainText(); }
    int end() const { return access->textArea()->document()->characterCount() - 1; }
    // The foreground of every position of the log, line separators included.
    QList<QColor> colours() const;
    void verifyColours(const QList<Line> &lines);
    // Shows the talk window and waits until it is on screen; false when it is not in time.
    bool showTalkWindow();

    QList<Change> changes;
    Qt::KeyboardModifiers held;
};

void TestMediator::init()
{
    QVERIFY(setUp(Steps::All));
    changes.clear();
    held = Qt::NoModifier;
    // Connected after the controller's own listener, so it sees the log as that left it.
    connect(access->textArea()->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                const QTextCursor caret = access->textArea()->textCursor();
                const bool disposed = access->desktopShell()->isDisposed();
                changes.append({ added != removed, caret.position(), caret.hasSelection(), end(),
                                 disposed, disposed ? QSize() : face(), access->range() });
            });
}

void TestMediator::cleanup()
{
    // An error left pending would swallow every later event of the run.
    try {
        static_cast<Application *>(qApp)->rethrowPendingError();
    } catch (...) {
        QFAIL("a handler's error was never rethrown");
    }
    tearDown();
}

void TestMediator::sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat)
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

QList<QColor> TestMediator::colours() const
{
    QList<QColor> result;
    const QTextDocument *document = access->textArea()->document();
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

void TestMediator::verifyColours(const QList<Line> &lines)
{
    QList<QColor> expected;
    for (const Line &line : lines)
        for (int i = 0; i < line.length; ++i)
            expected.append(line.colour);
    QCOMPARE(access->textCount(), int(expected.size()));
    QCOMPARE(end(), int(expected.size()));
    QCOMPARE(colours(), expected);
}

// Steps: "+K" press, "-K" release, "~K" auto-repeat release, "@log" / "@input" move the focus,
// "*" refill the input line without keys (as an input method does).
void TestMediator::keys_data()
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

void TestMediator::keys()
{
    QFETCH(QString, text);
    QFETCH(QString, steps);
    QFETCH(int, sent);
    QFETCH(bool, armed);

    QLineEdit *input = access->inputText();
    QWidget *talkLog = access->textArea();
    const QString typed = text.isNull() ? HINT : text;
    if (!text.isNull())
        input->setText(text);
    mediator->openTalkShell();
    QVERIFY(QTest::qWaitForWindowActive(access->talkShell()->getShell()));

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
        QCOMPARE(access->textCount(), 0);
    if (!sent && !steps.contains(QLatin1Char('*')))
        QCOMPARE(input->text(), typed);
    QCOMPARE(access->sendMode(), armed);
}

void TestMediator::workedExchange()
{
    access->inputText()->setText(QStringLiteral("やあ"));
    sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Control);
    sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Return);

    QCOMPARE(log(), USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n");
    QCOMPARE(access->textCount(), 29);
    QCOMPARE(face(), fixture::faceSize(5));
    QVERIFY(access->inputText()->text().isEmpty());
    QVERIFY(!access->sendMode());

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

void TestMediator::oldLinesKeepColours()
{
    for (const char *text : { "やあ", "おい", "xyz" })
        mediator->talk(QString::fromUtf8(text), &access->onichan());
    verifyColours({ { 10, Qt::blue },
                    { 19, Qt::red },
                    { 10, Qt::blue },
                    { 11, Qt::red },
                    { 11, Qt::blue },
                    { 12, Qt::red } });
}

void TestMediator::unusualMessages_data()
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

void TestMediator::unusualMessages()
{
    QFETCH(QString, text);
    QFETCH(int, length);

    mediator->talk(text, &access->onichan());
    mediator->talk(QStringLiteral("おい"), &access->onichan());
    verifyColours({ { length, Qt::blue }, { 12, Qt::red }, { 10, Qt::blue }, { 11, Qt::red } });
    for (const Change &change : std::as_const(changes))
        QVERIFY(change.range.start + change.range.length <= change.end);
}

void TestMediator::caretFollowsEveryAppend()
{
    mediator->openTalkShell();
    QVERIFY(QTest::qWaitForWindowExposed(access->talkShell()->getShell()));
    for (int i = 0; i < 20; ++i) {
        // A selection the user made, somewhere in the log.
        QTextCursor selection = access->textArea()->textCursor();
        selection.setPosition(0);
        selection.setPosition(end() / 2, QTextCursor::KeepAnchor);
        access->textArea()->setTextCursor(selection);
        mediator->talk(QStringLiteral("line %1").arg(i), &access->onichan());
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
    QVERIFY(access->textArea()->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(access->textArea()->viewport()->rect().contains(access->textArea()->cursorRect()));
}

void TestMediator::keywords_data()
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

void TestMediator::keywords()
{
    QFETCH(QString, text);
    QFETCH(int, expectedFace);
    QFETCH(QString, reply);

    // Once by herself, once as the user's line goes through the controller.
    const QString line = HER + reply + QLatin1Char('\n');
    for (const QString &expected : { line, line + USER + text + QLatin1Char('\n') + line }) {
        mediator->setTiruneFace(Tirune::FACE_TERE_IKARI);
        if (expected == line)
            access->tirune().kiduku(text);
        else
            mediator->talk(text, &access->onichan());
        QCOMPARE(log(), expected);
        QCOMPARE(access->inputText()->text(), expected == line ? HINT : QString());
        QVERIFY(!access->desktopShell()->isDisposed());
        QCOMPARE(face(), fixture::faceSize(expectedFace));
        QVERIFY(!changes.last().text);
        // The face changed before her line arrived.
        QCOMPARE(changes[changes.size() - 2].face, fixture::faceSize(expectedFace));
    }
}

void TestMediator::farewell()
{
    mediator->talk(QStringLiteral("ばいばい"), &access->onichan());
    QCOMPARE(log(), USER + "ばいばい\n" + HER + "ばいばーい！\n");
    // Her face and her reply come before the window goes.
    QVERIFY(!changes.last().disposed);
    QCOMPARE(changes.last().face, fixture::faceSize(5));
    QVERIFY(access->desktopShell()->isDisposed());
}

void TestMediator::lateEventsDuringTeardown_data()
{
    QTest::addColumn<bool>("destructor"); // else the end of the run (disposeDisplay)
    QTest::addColumn<bool>("farewell"); // the character window disposed before
    QTest::addColumn<bool>("talkShown");

    QTest::newRow("destructor") << true << false << false;
    QTest::newRow("destructor, talk window shown") << true << false << true;
    QTest::newRow("destructor after the farewell") << true << true << true;
    QTest::newRow("end of the run") << false << true << true;
    QTest::newRow("end of the run, character still there") << false << false << true;
}

// Nothing is saved at the end of the run, whatever event still reaches a window as it goes.
void TestMediator::lateEventsDuringTeardown()
{
    QFETCH(bool, destructor);
    QFETCH(bool, farewell);
    QFETCH(bool, talkShown);

    if (talkShown) {
        mediator->openTalkShell();
        QVERIFY(QTest::qWaitForWindowExposed(access->talkShell()->getShell()));
    }
    LateEvents late(access->talkShell()->getShell(), access->desktopShell()->getMyShell());
    if (farewell)
        mediator->talk(QStringLiteral("ばいばい"), &access->onichan());
    late.post();
    late.sent = 0;
    QVERIFY(QFile::remove(QStringLiteral("config")));

    if (destructor) {
        access.reset();
        mediator.reset();
    } else {
        access->disposeDisplay();
    }
    QCoreApplication::sendPostedEvents();

    QVERIFY(late.sent > 0);
    QVERIFY(!QFile::exists(QStringLiteral("config")));
}

void TestMediator::faceFailsAtReaction_data()
{
    QTest::addColumn<QString>("entry"); // what stands at the face's name
    QTest::addColumn<QByteArray>("content"); // of a file
    QTest::addColumn<QByteArray>("reason"); // in the report; empty: any

    QTest::newRow("removed") << "none" << QByteArray() << QByteArray("No such file");
    QTest::newRow("not a picture") << "file" << QByteArray("PNG? no.") << QByteArray();
    // The first half of another face's file.
    QTest::newRow("PNG cut short") << "cut" << QByteArray() << QByteArray();
    QTest::newRow("a directory") << "directory" << QByteArray() << QByteArray("Is a directory");
    // Read, it would wait for a writer for ever.
    QTest::newRow("a FIFO") << "fifo" << QByteArray() << QByteArray("not a regular file");
}

void TestMediator::faceFailsAtReaction()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, reason);

    if (entry == "cut") {
        QFile whole(fixture::facePath(4));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        content = whole.read(whole.size() / 2);
        entry = QStringLiteral("file");
    }
    const QString path = fixture::facePath(5);
    QVERIFY(QFile::remove(path));
    if (entry == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (entry == "directory") {
        QVERIFY(QDir().mkdir(path));
    } else if (entry == "fifo") {
        QCOMPARE(mkfifo(qPrintable(path), 0644), 0);
    }
    const QWidget *window = access->desktopShell()->getMyShell();
    const QSize size = window->size();
    const QRegion shape = window->windowHandle()->mask();
    QVERIFY(!shape.isEmpty());

    fixture::Capture error(STDERR_FILENO);
    mediator->talk(QStringLiteral("やあ"), &access->onichan());
    const QByteArray report = error.text();

    QVERIFY2(report.contains("surface0005.png"), report.constData());
    QVERIFY2(report.contains(reason), report.constData());
    QCOMPARE(window->size(), size);
    QCOMPARE(window->windowHandle()->mask(), shape);
    QCOMPARE(log(), USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n");
    QCOMPARE(access->textCount(), 29);
    // The next reaction goes on as usual.
    mediator->talk(QStringLiteral("おい"), &access->onichan());
    QCOMPARE(face(), fixture::faceSize(7));
}

// A face is read for what it holds, whatever its name says.
void TestMediator::faceInAnotherFormat()
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(5, 5, 20, 10, Qt::black);
    QVERIFY(picture.save(fixture::facePath(5), "BMP"));

    mediator->talk(QStringLiteral("やあ"), &access->onichan());

    QCOMPARE(face(), QSize(40, 30));
    QCOMPARE(access->desktopShell()->getMyShell()->windowHandle()->mask(),
             QRegion(5, 5, 20, 10));
}

// The input line takes a paste whole, however long, and sends all of it.
void TestMediator::longPaste()
{
    const QString line = QString(40000, QLatin1Char('a')) + QStringLiteral("の終わり");
    QApplication::clipboard()->setText(line);
    QTest::keyClick(access->inputText(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(access->inputText()->text(), line);

    sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Control);
    sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Return);
    QVERIFY(log().startsWith(USER + line + "\n" + HER));
}

void TestMediator::persons()
{
    QCOMPARE(access->onichan().toString(), QStringLiteral("おにーちゃん"));
    QCOMPARE(access->tirune().toString(), QStringLiteral("てぃるね"));

    access->onichan().talk(Tirune::FACE_IKARI, QStringLiteral("やあ"));
    QCOMPARE(face(), fixture::faceSize(0));
    QVERIFY(changes.isEmpty());
}

void TestMediator::strangerOnlyDebugs()
{
    // Told apart by identity, not by an equal name.
    Stranger stranger(mediator.get(), QStringLiteral("おにーちゃん"));
    mediator->talk(QStringLiteral("やあ"), &stranger);
    QVERIFY(changes.isEmpty());
    QCOMPARE(access->textCount(), 0);
    QCOMPARE(access->range().length, 0);
    QVERIFY(!access->range().foreground.isValid());
    QCOMPARE(access->inputText()->text(), HINT);
    QCOMPARE(face(), fixture::faceSize(0));
}

void TestMediator::hookWritesNothing()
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
        access->inputText()->setText(QStringLiteral("やあ"));
        sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Control);
        sendKey(access->inputText(), QEvent::KeyPress, Qt::Key_Return);
        out = outCapture.text();
        error = errorCapture.text();
        qInstallMessageHandler(previous);
    }
    QCOMPARE(access->textCount(), 29);
    QCOMPARE(out, QByteArray());
    QCOMPARE(error, QByteArray());
    QVERIFY(!QFile::exists(QStringLiteral("logfile.log")));
}

bool TestMediator::showTalkWindow()
{
    mediator->openTalkShell();
    return QTest::qWaitForWindowExposed(access->talkShell()->getShell());
}

void TestMediator::builtInterface_data()
{
    QTest::addColumn<Reading>("reading");
    QTest::addColumn<QVariant>("expected");

    const QString exchange = USER + "やあ\n" + HER + "こんにちは、おにーちゃん。\n";
    const QString wide = QString(400, u'w');

    QTest::newRow("tray tool tip")
        << Reading([this] { return access->trayItem()->toolTip(); }) << QVariant("ヴェスパリア");
    QTest::newRow("tray icon")
        << Reading([this] { return iconPicture(access->trayItem()->icon()); }) << QVariant(LIST);
    QTest::newRow("talk window title")
        << Reading([this] { return access->talkShell()->getShell()->windowTitle(); })
        << QVariant("talk to my little sister");
    QTest::newRow("talk window icon") << Reading([this] {
        return iconPicture(access->talkShell()->getShell()->windowIcon());
    }) << QVariant(LIST);
    QTest::newRow("menu items") << Reading([this] {
        QStringList items;
        for (const QAction *action : access->menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return items.join(u'|');
    }) << QVariant("おしまい");
    // Keys that reach the log, a paste included, change nothing in it.
    QTest::newRow("typing into the log") << Reading([this] {
        mediator->talk(QStringLiteral("やあ"), &access->onichan());
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        QPlainTextEdit *log = access->textArea();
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
        return QVariant(access->textArea()->verticalScrollBar()->isVisible());
    }) << QVariant(true);
    // A line wider than the log stays one line and reaches beyond the view.
    QTest::newRow("visual lines of a wide line") << Reading([this, wide] {
        mediator->talk(wide, &access->onichan());
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        QPlainTextEdit *log = access->textArea();
        const QTextBlock first = log->document()->firstBlock();
        const QRectF extent = log->document()->documentLayout()->blockBoundingRect(first);
        if (extent.width() <= log->viewport()->width())
            return QVariant("as wide as the view");
        return QVariant(first.layout()->lineCount());
    }) << QVariant(1);
    QTest::newRow("horizontal scroll bar beside a wide line") << Reading([this, wide] {
        mediator->talk(wide, &access->onichan());
        if (!showTalkWindow())
            return QVariant("the talk window is not shown");
        return QVariant(access->textArea()->horizontalScrollBar()->isVisible());
    }) << QVariant(false);
}

void TestMediator::builtInterface()
{
    QFETCH(Reading, reading);
    QFETCH(QVariant, expected);
    QCOMPARE(reading(), expected);
}

void TestMediator::menuEndsTheRunAfterTheCloseBox()
{
    QWidget *talkWindow = access->talkShell()->getShell();
    QVERIFY(showTalkWindow());
    QVERIFY(!talkWindow->close()); // the close box's way in
    QVERIFY(!talkWindow->isVisible());

    // What a right-click on the icon raises.
    emit access->trayItem()->activated(QSystemTrayIcon::Context);
    QMenu *menu = access->menu();
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QVERIFY(access->desktopShell()->isDisposed());
    // The loop ends at once; a timer keeps a failure from hanging the test.
    bool ended = true;
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&ended] { ended = false; });
    connect(&guard, &QTimer::timeout, mediator.get(), &Mediator::exit);
    guard.start(5000);
    access->runEventLoop();
    QVERIFY(ended);
}

void TestMediator::handlerErrorEndsTheLoop()
{
    // The handler ends the run before it fails (the farewell's way), so that the loop ends
    // either way: the error must leave it rather than be lost.
    FailingHandler failing([this] { mediator->exit(); });
    Receiver later;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&later, new QEvent(QEvent::User));

    QVERIFY_THROWS_EXCEPTION(std::runtime_error, access->runEventLoop());
    // No event is delivered after the failed one.
    QCOMPARE(later.events, 0);
}

// The program's own application class, as in a run: errors that escape a handler take its path.
int main(int argc, char **argv)
{
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestMediator test;
    return QTest::qExec(&test, argc, argv);
}
#include "TestMediator.moc"
