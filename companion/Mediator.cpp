#include "Mediator.h"

#include "Application.h"
#include "BorderLayout.h"
#include "Constant.h"
#include "Debugger.h"
#include "DesktopShell.h"
#include "FileAccess.h"
#include "PictureError.h"
#include "TalkShell.h"

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const QString ICON_FILE = QStringLiteral("list.gif");

QImage loadPicture(const QString &file)
{
    // A FIFO would hold the reader until some writer came, and a directory is no picture: say
    // so before Qt's reader, which would wait, or report "File not found".
    if (QString error; !isRegularFile(file, error))
        throw PictureError(file, error);
    // Before its own PNG reader, Qt asks every image plugin whether it reads "png", loading
    // each of them (and their libraries) on the way. Faces are PNG: read them with Qt's reader
    // directly, and leave anything else, or a file that is not a PNG after all, to the
    // general reader and its verdict.
    if (file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader png(file, "png");
        png.setAutoDetectImageFormat(false);
        QImage picture = png.read();
        if (!picture.isNull())
            return picture;
    }
    QImageReader reader(file);
    QImage picture = reader.read();
    if (picture.isNull())
        throw PictureError(file, reader.errorString());
    return picture;
}

// Until the event loop runs, a fatal error of Qt's is a start-up error like any other: a report
// and status 1, not Qt's abort (which, where no platform plugin starts, also tells the user to
// reinstall). No exception may leave a message handler through Qt's frames, and nothing made by
// then needs tidying, so the handler ends the process itself.
class StartupFatalErrors
{
public:
    StartupFatalErrors() { qtHandler = qInstallMessageHandler(handle); }
    ~StartupFatalErrors() { qInstallMessageHandler(qtHandler); }
    StartupFatalErrors(const StartupFatalErrors &) = delete;
    StartupFatalErrors &operator=(const StartupFatalErrors &) = delete;

    static inline bool displayMade = false;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtFatalMsg) {
            if (qtHandler)
                qtHandler(type, context, message);
            else
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
            return;
        }
        if (displayMade)
            std::fprintf(stderr, "vespalia: start-up failed: %s\n", qPrintable(message));
        else
            std::fputs("vespalia: the display cannot be made: none of Qt's platform plugins "
                       "could be started\n",
                       stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }

    static inline QtMessageHandler qtHandler = nullptr;
};

void reportConfigError(const QString &what, const QString &reason)
{
    std::fprintf(stderr, "vespalia: %s \"%s\": %s\n", qPrintable(what),
                 qPrintable(Constant::FILE_CONFIG), qPrintable(reason));
}

} // namespace

Mediator::Mediator()
    : onichan(this, QStringLiteral("おにーちゃん")), tirune(this, QStringLiteral("てぃるね"))
{
}

Mediator::~Mediator()
{
    disposeDisplay();
}

void Mediator::setDisplay(QApplication *display)
{
    this->display = display;
}

QApplication *Mediator::getDisplay() const
{
    return display;
}

void Mediator::init()
{
    {
        const StartupFatalErrors startup;
        createDisplay();
        StartupFatalErrors::displayMade = true;
        build();
    }
    runEventLoop();
    disposeDisplay();
}

void Mediator::createDisplay()
{
    // Under Wayland a client can neither place its windows nor keep them on top, so prefer
    // XWayland; Qt tries the list in order, so a desktop without it still starts.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // Command-line arguments are ignored, Qt's own options too.
    static int argc = 1;
    static char name[] = "vespalia";
    static char *argv[] = { name, nullptr };
    ownDisplay = std::make_unique<Application>(argc, argv);
    display = ownDisplay.get();
}

void Mediator::build()
{
    buildWidgets();
    loadConfig();
    desktopShell->open();
}

void Mediator::buildWidgets()
{
    createWindows();
    setTiruneFace(Tirune::FACE_SU);
    buildTalkShell();
    buildTalkLog();
    buildInputLine();
    buildMenu();
    buildTray();
}

void Mediator::createWindows()
{
    talkShell = std::make_unique<TalkShell>(this);
    desktopShell = std::make_unique<DesktopShell>(this);
}

void Mediator::buildTalkShell()
{
    talkShell->setLayout(new BorderLayout);
    talkShell->setText(QStringLiteral("talk to my little sister"));
    talkShell->setImage(QIcon(QPixmap::fromImage(loadPicture(ICON_FILE))));
}

void Mediator::buildTalkLog()
{
    textArea = new QPlainTextEdit(talkShell->getShell());
    textArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textArea->setLineWrapMode(QPlainTextEdit::NoWrap);
    textArea->setReadOnly(true);
    // Nothing can undo a read-only log: its history would only grow, by some 170 bytes a line.
    textArea->setUndoRedoEnabled(false);
    setLayoutData(textArea, QVariant::fromValue(BorderLayout::BorderData(BorderLayout::CENTER)));
    connect(textArea->document(), &QTextDocument::contentsChange, this, &Mediator::modifyText);
}

void Mediator::buildInputLine()
{
    inputText = new QLineEdit(talkShell->getShell());
    // Qt would cut a long paste at 32,767 characters without a word.
    inputText->setMaxLength(std::numeric_limits<int>::max());
    setLayoutData(inputText, QVariant::fromValue(BorderLayout::BorderData(BorderLayout::SOUTH)));
    inputText->installEventFilter(this);
    inputText->setText(QStringLiteral("Ctrl-Enterで話しかけてね。"));
    inputText->setFocus();
    inputText->selectAll();
}

void Mediator::buildMenu()
{
    menu = new QMenu(talkShell->getShell());
    exitItem = menu->addAction(QStringLiteral("おしまい"));
    exitItemAdapter = std::make_unique<ExitItemAdapter>(this);
    connect(exitItem, &QAction::triggered, this, [this] { exitItemAdapter->widgetSelected(); });
}

void Mediator::buildTray()
{
    // Qt embeds the icon as soon as a notification area appears.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("vespalia: this desktop has no notification area yet; the icon appears when "
                   "one starts\n",
                   stderr);
    trayItem = new QSystemTrayIcon(talkShell->getShell());
    trayItem->setToolTip(QStringLiteral("ヴェスパリア"));
    trayItem->setIcon(QIcon(QPixmap::fromImage(loadPicture(ICON_FILE))));
    trayMenuListener = std::make_unique<TrayMenuListener>(this);
    connect(trayItem, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                trayMenuListener->handleEvent(reason);
            });
    trayItem->show();
}

void Mediator::runEventLoop()
{
    auto *application = qobject_cast<Application *>(display);
    while (!desktopShell->isDisposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (application)
            application->rethrowPendingError();
    }
}

void Mediator::disposeDisplay()
{
    // The character window is disposed first: from then on nothing is saved (see
    // notifyToChangeConfig), so an event that reaches a window while it is destroyed is
    // harmless. Then the talk window with its children, and the application after the
    // widgets that need it.
    if (desktopShell)
        desktopShell->dispose();
    textArea = nullptr;
    inputText = nullptr;
    menu = nullptr;
    exitItem = nullptr;
    trayItem = nullptr;
    talkShell.reset();
    desktopShell.reset();
    ownDisplay.reset();
    display = nullptr;
}

void Mediator::openTalkShell()
{
    talkShell->openTalkShell();
}

void Mediator::talk(const QString &text, const Person *person)
{
    Debugger::debug(person->toString() + QLatin1Char(':') + text);
    const bool fromUser = person == &onichan;
    if (!fromUser && person != &tirune)
        return;

    const QString line = person->name + QStringLiteral("：") + text + QLatin1Char('\n');
    QTextDocument *log = textArea->document();
    // The document keeps CR LF and a lone CR as one separator: count its own positions.
    const int before = log->characterCount();
    QTextCursor end(log);
    end.movePosition(QTextCursor::End);
    end.insertText(line);
    const int n = log->characterCount() - before;

    if (fromUser)
        inputText->setText(QString());
    const QColor colour = fromUser ? QColor(Qt::blue) : QColor(Qt::red);
    range.start = textCount;
    textCount += n;
    range.length = n;
    range.foreground = colour;

    QTextCursor span(log);
    span.setPosition(range.start);
    span.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(range.foreground);
    span.mergeCharFormat(format);

    if (fromUser)
        tirune.kiduku(text);
}

void Mediator::loadConfig()
{
    QFile in;
    QString openError;
    if (!openRegularFile(in, Constant::FILE_CONFIG, openError)) {
        // Only a name that is free gets a new file: never touch what is there.
        QString createError;
        switch (createNewFile(Constant::FILE_CONFIG, createError)) {
        case CreateResult::Created:
            loadConfig();
            break;
        case CreateResult::Exists:
            // Whatever stands there may hold the user's settings; only a link to nowhere has
            // nothing to lose, and a save makes its target.
            configNotReadWhole = !isDanglingLink(Constant::FILE_CONFIG);
            reportConfigError(QStringLiteral("cannot open"), openError);
            break;
        case CreateResult::Failed:
            reportConfigError(QStringLiteral("cannot create"), createError);
            break;
        }
        return;
    }

    properties = MyProperties();
    try {
        properties.load(in);
    } catch (const std::exception &error) {
        in.close();
        // The file holds more than the table now: a save would lose the rest of it.
        configNotReadWhole = true;
        reportConfigError(QStringLiteral("cannot read"), QString::fromLocal8Bit(error.what()));
        return;
    }
    in.close();

    desktopShell->setLocation(properties.getInt(Constant::DESKTOP_SHELL_X_POSITION, 0),
                              properties.getInt(Constant::DESKTOP_SHELL_Y_POSITION, 0));
    talkShell->setLocation(properties.getInt(Constant::TALK_SHELL_X_POSITION, 0),
                           properties.getInt(Constant::TALK_SHELL_Y_POSITION, 0));
}

void Mediator::notifyToChangeConfig()
{
    // Nothing is written once the character has gone: the run is ending.
    if (desktopShell->isDisposed())
        return;
    const QPoint talkLocation = talkShell->getLocation();
    properties.putInt(Constant::TALK_SHELL_X_POSITION, talkLocation.x());
    properties.putInt(Constant::TALK_SHELL_Y_POSITION, talkLocation.y());
    // The frame's corner as the window has it now: the widget keeps the last frame it was
    // given that had a border, so after fluxbox has framed her decorated for a moment, and
    // then not at all, its pos() would stay above her by that title bar.
    const QPoint desktopLocation = desktopShell->getMyShell()->windowHandle()->framePosition();
    properties.putInt(Constant::DESKTOP_SHELL_X_POSITION, desktopLocation.x());
    properties.putInt(Constant::DESKTOP_SHELL_Y_POSITION, desktopLocation.y());
    saveConfig();
}

void Mediator::saveConfig()
{
    if (configNotReadWhole) {
        reportConfigError(QStringLiteral("not saving"),
                          QStringLiteral("it was not read to its end and is kept as it is"));
        return;
    }
    QByteArray text;
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    properties.store(out, QStringLiteral("Configration Infomation"));
    // The new text replaces "config" only once it is complete, so that a crash, a full disk
    // or a failed write leaves the old file whole. Where the file must be written in place,
    // only a full disk is guarded against: a crash during that write can still cut it.
    if (QString error; !replaceFile(Constant::FILE_CONFIG, text, error))
        reportConfigError(QStringLiteral("cannot write"), error);
}

void Mediator::keyPressed(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        sendMode = true;
    if (!sendMode)
        return;
    if (event->key() != Qt::Key_Return)
        return;
    sendMode = false;
    const QString text = inputText->text();
    if (text.isEmpty())
        return;
    talk(text, &onichan);
}

void Mediator::keyReleased(QKeyEvent *event)
{
    // Holding a key repeats it; only letting go disarms.
    if (!event->isAutoRepeat())
        sendMode = false;
}

void Mediator::modifyText(int position, int charsRemoved, int charsAdded)
{
    // The document reports changes of format too; only a change of text is a modification.
    if (charsAdded == charsRemoved)
        return;
    Debugger::debug(position);
    // Follow the newest line, as a chat log should.
    textArea->moveCursor(QTextCursor::End);
}

void Mediator::setTiruneFace(const QString &face)
{
    desktopShell->setImage(loadPicture(QStringLiteral("surface//surface") + face
                                       + QStringLiteral(".png")));
}

void Mediator::exit()
{
    desktopShell->dispose();
}

bool Mediator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == inputText) {
        if (event->type() == QEvent::KeyPress)
            keyPressed(static_cast<QKeyEvent *>(event));
        else if (event->type() == QEvent::KeyRelease)
            keyReleased(static_cast<QKeyEvent *>(event));
    }
    return QObject::eventFilter(watched, event);
}

void Mediator::ExitItemAdapter::widgetSelected()
{
    mediator->desktopShell->dispose();
}

void Mediator::TrayMenuListener::handleEvent(QSystemTrayIcon::ActivationReason reason)
{
    // Only the icon's context request opens the menu; clicks do nothing.
    if (reason == QSystemTrayIcon::Context)
        mediator->menu->popup(QCursor::pos());
}
