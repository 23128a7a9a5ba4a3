#!/usr/bin/env python3
"""Edits a copy of the program's sources for one experiment of bench/run --experiments.

    patch.py --list        the experiment names
    patch.py NAME SRCDIR   edit SRCDIR (a copy, never the working tree); prints the
                           experiment's label, or fails with a note when an anchor text
                           is no longer in the sources

Each experiment is a list of (file, old text, new text) replacements, each old text found
exactly once.
"""

import os
import sys

# Runs a job once the first paint of the character window has been sent to the display
# (its backing store is flushed inside the paint's sync, before the queued job runs). A job
# queued from right after show() would run before the map request even leaves the buffer.
AFTER_FIRST_PAINT = (
    "companion/Mediator.cpp",
    "#include <QTextCursor>\n",
    """#include <QTextCursor>
#include <QTimer>

#include <functional>

namespace {
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget *window, std::function<void()> job) : QObject(window), job(std::move(job))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && job) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, watched, std::exchange(job, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> job;
};
} // namespace
""")

TRAY_DEFERRED = [
    AFTER_FIRST_PAINT,
    ("companion/Mediator.cpp",
     """    trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (!trayAvailable)
        std::fputs("vespalia: this desktop has no notification area; the icon is not shown\\n",
                   stderr);
""", ""),
    ("companion/Mediator.cpp",
     "    trayItem->show();\n",
     """    // The notification area's probes (a D-Bus session bus first, then XEmbed) are not
    // needed for the first frame: run them once it is on the screen.
    new AfterFirstPaint(desktopShell->getMyShell(), [this] {
        trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
        if (!trayAvailable)
            std::fputs("vespalia: this desktop has no notification area; the icon is not shown\\n",
                       stderr);
        trayItem->show();
    });
"""),
]

ICON_ONCE = [
    ("companion/Mediator.cpp",
     "    talkShell->setImage(QIcon(QPixmap::fromImage(loadPicture(ICON_FILE))));\n",
     "    iconPicture = loadPicture(ICON_FILE);\n"
     "    talkShell->setImage(QIcon(QPixmap::fromImage(iconPicture)));\n"),
    ("companion/Mediator.cpp",
     "    trayItem->setIcon(QIcon(QPixmap::fromImage(loadPicture(ICON_FILE))));\n",
     "    trayItem->setIcon(QIcon(QPixmap::fromImage(iconPicture)));\n"),
    ("companion/Mediator.cpp", "const QString ICON_FILE = QStringLiteral(\"list.gif\");\n",
     "const QString ICON_FILE = QStringLiteral(\"list.gif\");\nQImage iconPicture;\n"),
]

# For scale only: the talk window's widgets and the icon after the first frame. This changes
# the order of the program's steps, so it is not a proposal; it shows what they cost.
TALK_AFTER_FRAME = [
    AFTER_FIRST_PAINT,
    ("companion/Mediator.cpp",
     """    createWindows();
    setTiruneFace(Tirune::FACE_SU);
    buildTalkShell();
    buildTalkLog();
    buildInputLine();
    buildMenu();
    buildTray();
    loadConfig();
    desktopShell->open();
""",
     """    createWindows();
    setTiruneFace(Tirune::FACE_SU);
    loadConfig();
    new AfterFirstPaint(desktopShell->getMyShell(), [this] {
        buildTalkShell();
        buildTalkLog();
        buildInputLine();
        buildMenu();
        buildTray();
    });
    desktopShell->open();
"""),
]

EXPERIMENTS = {
    "tray-after-frame": ("patch: tray icon probed and shown after the first frame", TRAY_DEFERRED),
    "icon-once": ("patch: list.gif decoded once", ICON_ONCE),
    "talk-after-frame": ("scale only: talk window built after the first frame", TALK_AFTER_FRAME),
}


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(EXPERIMENTS))
        return 0
    name, src = sys.argv[1], sys.argv[2]
    label, edits = EXPERIMENTS[name]
    for rel, old, new in edits:
        path = os.path.join(src, rel)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if text.count(old) != 1:
            print(f"{rel}: anchor not found once: {old.strip().splitlines()[0]!r}")
            return 1
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(old, new))
    print(label)
    return 0


if __name__ == "__main__":
    sys.exit(main())
