// Small X11 probe for the end-to-end tests: what xwininfo and xprop cannot tell.
//   xprobe shape WINDOW      the window's bounding shape, one "x y w h" rectangle per line
//   xprobe tray-owner        the notification area's manager window, or nothing
//   xprobe ancestor WIN ANC  exit 0 when ANC is WIN or one of its ancestors
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Window parseWindow(const char *text)
{
    return static_cast<Window>(std::strtoul(text, nullptr, 0));
}

int printShape(Display *dpy, Window win)
{
    int count = 0;
    int ordering = 0;
    XRectangle *rects = XShapeGetRectangles(dpy, win, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
        std::printf("%d %d %d %d\n", rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    if (rects)
        XFree(rects);
    return 0;
}

int printTrayOwner(Display *dpy)
{
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(dpy));
    Atom selection = XInternAtom(dpy, name.c_str(), False);
    Window owner = XGetSelectionOwner(dpy, selection);
    if (owner == None)
        return 1;
    std::printf("0x%lx\n", owner);
    return 0;
}

int isAncestor(Display *dpy, Window win, Window ancestor)
{
    while (win != None) {
        if (win == ancestor)
            return 0;
        Window root = None, parent = None, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, win, &root, &parent, &children, &n))
            return 1;
        if (children)
            XFree(children);
        if (win == root)
            return 1;
        win = parent;
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: xprobe shape WIN | tray-owner | ancestor WIN ANC\n", stderr);
        return 2;
    }
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fputs("xprobe: cannot open display\n", stderr);
        return 2;
    }
    int rc = 2;
    const std::string cmd = argv[1];
    if (cmd == "shape" && argc == 3)
        rc = printShape(dpy, parseWindow(argv[2]));
    else if (cmd == "tray-owner")
        rc = printTrayOwner(dpy);
    else if (cmd == "ancestor" && argc == 4)
        rc = isAncestor(dpy, parseWindow(argv[2]), parseWindow(argv[3]));
    XCloseDisplay(dpy);
    return rc;
}
