/* launchmap: start a program and time, from its exec, the first map and the first drawing
 * of its first top-level window.
 *
 *   launchmap [-t SECONDS] [-k] [-v] -- PROGRAM [ARGS...]
 *
 * -k ends the program (SIGTERM) as soon as its window is drawn: under valgrind, the
 * profile then holds the work done until the first frame and little more.
 * Prints one line "pid=N map_ms=X paint_ms=Y map_cpu_ms=A paint_cpu_ms=B window=0xW" once
 * the window is mapped and drawn (or after the timeout; -1 for what did not happen): wall
 * times since exec, and the CPU time the program's threads had used by then (which a busy
 * machine disturbs less than the wall time). It then stays until the program ends, reaps
 * it and exits with its status; kill the printed pid to end both. The program inherits
 * stdin, stdout and stderr.
 *
 * How: the root window's SubstructureNotify shows every window as it is created; the X
 * Resource extension tells which process made it, so nothing depends on _NET_WM_PID (which
 * plain Xlib programs do not set). Each such window gets StructureNotify and a Damage
 * object at once, before the program can map it. "Mapped" is the MapNotify of a window
 * whose parent is the root or a window manager frame under the root (an icon docked into
 * the notification area sits deeper); "drawn" is the first Damage on it after that.
 * Times are CLOCK_MONOTONIC taken at fork and when the event is read: the resolution is the
 * X server's event delivery, well under a millisecond.
 */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/Xdamage.h>

#include <dirent.h>
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

/* Time the process has spent on a CPU so far, all threads, in ms (schedstat: ns). */
static double cpu_ms(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR *dir = opendir(path);
    if (!dir)
        return -1;
    double total = 0;
    struct dirent *entry;
    while ((entry = readdir(dir))) {
        if (entry->d_name[0] == '.')
            continue;
        char file[320];
        snprintf(file, sizeof file, "/proc/%d/task/%s/schedstat", (int)pid, entry->d_name);
        FILE *f = fopen(file, "r");
        unsigned long long ns = 0;
        if (f) {
            if (fscanf(f, "%llu", &ns) == 1)
                total += ns / 1e6;
            fclose(f);
        }
    }
    closedir(dir);
    return total;
}

static int ignore_errors(Display *dpy, XErrorEvent *e)
{
    (void)dpy;
    (void)e;
    return 0; /* a window may be gone before we look at it */
}

static pid_t window_pid(Display *dpy, Window w)
{
    XResClientIdSpec query = { w, XRES_CLIENT_ID_PID_MASK };
    long n = 0;
    XResClientIdValue *values = NULL;
    pid_t pid = -1;
    if (XResQueryClientIds(dpy, 1, &query, &n, &values) == Success) {
        for (long i = 0; i < n; ++i)
            if (XResGetClientIdType(&values[i]) == XRES_CLIENT_ID_PID)
                pid = XResGetClientPid(&values[i]);
        XResClientIdsDestroy(n, values);
    }
    return pid;
}

/* Hops from w up to the root: 1 for a child of the root, 2 inside a frame. */
static int depth(Display *dpy, Window w)
{
    int hops = 0;
    for (;;) {
        Window root, parent, *children = NULL;
        unsigned int n;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
            return 99;
        if (children)
            XFree(children);
        if (w == root)
            return hops;
        w = parent;
        ++hops;
    }
}

#define MAX_WATCHED 256

int main(int argc, char **argv)
{
    double timeout_s = 20;
    int verbose = 0, end_when_drawn = 0;
    int opt;
    while ((opt = getopt(argc, argv, "+t:kv")) != -1) {
        if (opt == 't')
            timeout_s = atof(optarg);
        else if (opt == 'k')
            end_when_drawn = 1;
        else if (opt == 'v')
            verbose = 1;
        else
            return 2;
    }
    if (optind >= argc) {
        fputs("usage: launchmap [-t SECONDS] [-k] [-v] -- PROGRAM [ARGS...]\n", stderr);
        return 2;
    }

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fputs("launchmap: cannot open display\n", stderr);
        return 2;
    }
    int ev_base, err_base, damage_ev, damage_err, maj = 1, min = 2;
    if (!XResQueryExtension(dpy, &ev_base, &err_base) || !XResQueryVersion(dpy, &maj, &min)
        || maj * 100 + min < 102) {
        fputs("launchmap: the X server lacks X-Resource 1.2\n", stderr);
        return 2;
    }
    int have_damage = XDamageQueryExtension(dpy, &damage_ev, &damage_err);
    XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    double t0 = now_ms();
    if (verbose)
        fprintf(stderr, "exec at %.3f ms (CLOCK_MONOTONIC)\n", t0);
    pid_t child = fork();
    if (child < 0) {
        perror("launchmap: fork");
        return 2;
    }
    if (child == 0) {
        close(ConnectionNumber(dpy));
        execvp(argv[optind], argv + optind);
        fprintf(stderr, "launchmap: cannot run %s: %s\n", argv[optind], strerror(errno));
        _exit(127);
    }

    Window watched[MAX_WATCHED];
    int nwatched = 0;
    Window target = None;
    double map_ms = -1, paint_ms = -1, map_cpu = -1, paint_cpu = -1;
    double deadline = t0 + timeout_s * 1e3;
    int status = 0, exited = 0;

    while (paint_ms < 0 && now_ms() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = 1;
            break;
        }
        if (!XPending(dpy)) {
            struct pollfd p = { ConnectionNumber(dpy), POLLIN, 0 };
            int wait_ms = (int)(deadline - now_ms());
            if (wait_ms > 100)
                wait_ms = 100; /* look at the child now and then */
            if (wait_ms > 0)
                poll(&p, 1, wait_ms);
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        double t = now_ms();
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
            Window w = ev.xcreatewindow.window;
            pid_t owner = window_pid(dpy, w);
            if (verbose)
                fprintf(stderr, "%9.3f create 0x%lx pid %d %dx%d%s\n", t - t0, w, owner,
                        ev.xcreatewindow.width, ev.xcreatewindow.height,
                        ev.xcreatewindow.override_redirect ? " override-redirect" : "");
            if (owner != child || nwatched == MAX_WATCHED)
                continue;
            watched[nwatched++] = w;
            XSelectInput(dpy, w, StructureNotifyMask);
            if (have_damage)
                XDamageCreate(dpy, w, XDamageReportNonEmpty);
            XWindowAttributes a;
            /* Mapped before we listened: count it now (later than true, never earlier). */
            if (target == None && XGetWindowAttributes(dpy, w, &a) && a.map_state != IsUnmapped
                && depth(dpy, w) <= 2) {
                target = w;
                map_ms = now_ms() - t0;
                map_cpu = cpu_ms(child);
            }
        } else if (ev.type == MapNotify) {
            Window w = ev.xmap.window;
            int mine = 0;
            for (int i = 0; i < nwatched; ++i)
                mine |= watched[i] == w;
            if (!mine)
                continue;
            int d = depth(dpy, w);
            if (verbose)
                fprintf(stderr, "%9.3f map 0x%lx depth %d\n", t - t0, w, d);
            if (target == None && d <= 2) {
                target = w;
                map_ms = t - t0;
                map_cpu = cpu_ms(child);
                if (!have_damage)
                    break;
            }
        } else if (have_damage && ev.type == damage_ev + XDamageNotify) {
            XDamageNotifyEvent *de = (XDamageNotifyEvent *)&ev;
            if (verbose)
                fprintf(stderr, "%9.3f damage 0x%lx\n", t - t0, de->drawable);
            if (de->drawable == target && target != None) {
                paint_ms = t - t0;
                paint_cpu = cpu_ms(child);
                if (end_when_drawn)
                    kill(child, SIGTERM);
            }
            XDamageSubtract(dpy, de->damage, None, None);
        }
    }
    printf("pid=%d map_ms=%.3f paint_ms=%.3f map_cpu_ms=%.3f paint_cpu_ms=%.3f window=0x%lx\n",
           (int)child, map_ms, paint_ms, map_cpu, paint_cpu, target);
    fflush(stdout);
    XCloseDisplay(dpy);

    if (!exited) {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    }
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGTERM ? 0 : 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
