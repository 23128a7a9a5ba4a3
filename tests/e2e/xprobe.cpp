// Small X11 probe for the end-to-end tests: what xwininfo and xprop cannot tell.
//   xprobe shape WINDOW      the window's bounding shape, one "x y w h" rectangle per line
//   xprobe tray-owner        the notification area's manager window, or nothing
//   xprobe ancestor WIN ANC  exit 0 when ANC is WIN or one of its ancestors
//   xprobe painted WIN PPM   exit 0 when, wherever the picture (binary PPM) differs from its
//                            top-left pixel, the window shows the picture's pixel
//   xprobe outlined WIN PPM  exit 0 when the window's bounding shape covers exactly the pixels
//                            where the picture differs from its top-left pixel
//   xprobe colours WIN       the window's rows of blue and of red text, top to bottom, as
//                            words: "blue red blue"
// The pixels are the window's own (XGetImage on it), whatever lies over it: the X session
// keeps every window's contents (backing store).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};

struct Picture
{
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    const Rgb &at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

int shiftOf(unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int channel(unsigned long pixel, unsigned long mask)
{
    const unsigned long value = (pixel & mask) >> shiftOf(mask);
    const unsigned long top = mask >> shiftOf(mask);
    return top ? int(value * 255 / top) : 0;
}

bool badMatch = false;
int onError(Display *, XErrorEvent *error)
{
    badMatch = error->error_code == BadMatch;
    return 0;
}

// The window's pixels as it holds them, obscured parts included where the server keeps them.
bool windowPixels(Display *dpy, Window win, Picture &out)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(dpy, win, &attributes) || attributes.map_state != IsViewable) {
        std::fputs("xprobe: the window is not viewable\n", stderr);
        return false;
    }
    if (attributes.backing_store != Always) {
        // From now on the server keeps all of the window's contents, also where another window
        // lies over it; the exposure has the client draw them all once more.
        XSetWindowAttributes keep;
        keep.backing_store = Always;
        XChangeWindowAttributes(dpy, win, CWBackingStore, &keep);
        XClearArea(dpy, win, 0, 0, 0, 0, True);
        XSync(dpy, False);
    }
    XSetErrorHandler(onError);
    XImage *image = XGetImage(dpy, win, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    XSync(dpy, False);
    if (!image) {
        std::fprintf(stderr, "xprobe: no image of the window%s\n",
                     badMatch ? " (it reaches beyond the screen)" : "");
        return false;
    }
    const Visual *visual = attributes.visual;
    out.width = attributes.width;
    out.height = attributes.height;
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            out.pixels[size_t(y) * size_t(out.width) + size_t(x)]
                = { channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                    channel(pixel, visual->blue_mask) };
        }
    }
    XDestroyImage(image);
    return true;
}

// A binary PPM with a maximum of 255, as ImageMagick writes it ("convert x.png ppm:-").
bool readPpm(const char *file, Picture &out)
{
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maximum = 0;
    in >> magic >> out.width >> out.height >> maximum;
    in.get();
    if (!in || magic != "P6" || maximum != 255 || out.width <= 0 || out.height <= 0) {
        std::fprintf(stderr, "xprobe: %s is no binary PPM of 8-bit channels\n", file);
        return false;
    }
    std::vector<unsigned char> bytes(size_t(out.width) * size_t(out.height) * 3);
    if (!in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()))) {
        std::fprintf(stderr, "xprobe: %s is cut short\n", file);
        return false;
    }
    out.pixels.resize(bytes.size() / 3);
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = { bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2] };
    return true;
}

int painted(Display *dpy, Window win, const char *file)
{
    Picture picture, shown;
    if (!readPpm(file, picture) || !windowPixels(dpy, win, shown))
        return 1;
    const Rgb key = picture.at(0, 0);
    long figure = 0, differing = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) == key)
                continue;
            ++figure;
            if (x >= shown.width || y >= shown.height || shown.at(x, y) != picture.at(x, y))
                ++differing;
        }
    }
    if (differing) {
        std::fprintf(
            stderr,
            "xprobe: the window differs from the picture in %ld of the %ld pixels of its figure\n",
            differing, figure);
        return 1;
    }
    return 0;
}

int outlined(Display *dpy, Window win, const char *file)
{
    Picture picture;
    if (!readPpm(file, picture))
        return 1;
    const Rgb key = picture.at(0, 0);
    std::vector<char> covered(picture.pixels.size(), 0);
    long outside = 0;
    int count = 0, ordering = 0;
    XRectangle *rects = XShapeGetRectangles(dpy, win, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i) {
        for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y) {
            for (int x = rects[i].x; x < rects[i].x + rects[i].width; ++x) {
                if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                    ++outside;
                else
                    covered[size_t(y) * size_t(picture.width) + size_t(x)] = 1;
            }
        }
    }
    if (rects)
        XFree(rects);
    long differing = outside;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            differing += (picture.at(x, y) != key)
                != bool(covered[size_t(y) * size_t(picture.width) + size_t(x)]);
    if (differing) {
        std::fprintf(stderr,
                     "xprobe: the window's shape and the picture's outline differ in %ld pixels\n",
                     differing);
        return 1;
    }
    return 0;
}

// Anti-aliasing blends the glyphs' edges; their cores keep the pure colour's hue.
int colours(Display *dpy, Window win)
{
    Picture shown;
    if (!windowPixels(dpy, win, shown))
        return 1;
    std::string out, previous;
    for (int y = 0; y < shown.height; ++y) {
        bool blue = false, red = false;
        for (int x = 0; x < shown.width; ++x) {
            const Rgb &c = shown.at(x, y);
            blue = blue || (c.b >= 160 && c.r <= 90 && c.g <= 90);
            red = red || (c.r >= 160 && c.g <= 90 && c.b <= 90);
        }
        if (!blue && !red)
            continue;
        const std::string now = blue ? (red ? "both" : "blue") : "red";
        if (now != previous)
            out += (out.empty() ? "" : " ") + now;
        previous = now;
    }
    std::printf("%s\n", out.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: xprobe shape WIN | tray-owner | ancestor WIN ANC | painted WIN PPM"
                   " | outlined WIN PPM | colours WIN\n",
                   stderr);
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
    else if (cmd == "painted" && argc == 4)
        rc = painted(dpy, parseWindow(argv[2]), argv[3]);
    else if (cmd == "outlined" && argc == 4)
        rc = outlined(dpy, parseWindow(argv[2]), argv[3]);
    else if (cmd == "colours" && argc == 3)
        rc = colours(dpy, parseWindow(argv[2]));
    XCloseDisplay(dpy);
    return rc;
}
