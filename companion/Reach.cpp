#include "Reach.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace {

// A side of 24 pixels: the smallest pointer target that accessibility guidelines (WCAG 2.2)
// accept, and room for a pointer to land on without aiming for a single column. What is
// thinner than that (a title bar of 20 pixels) must be on screen across its whole thickness.
constexpr int REACH = 24;

// The points p for which [p, p + length) along one axis lies inside the region; each pass
// doubles the length checked, so a few intersections do it whatever the length.
QRegion eroded(QRegion region, int length, Qt::Orientation along)
{
    for (int have = 1; have < length && !region.isEmpty();) {
        const int step = qMin(have, length - have);
        region
            &= along == Qt::Horizontal ? region.translated(-step, 0) : region.translated(0, -step);
        have += step;
    }
    return region;
}

bool holdsBlock(const QRegion &region, QSize block)
{
    return !eroded(eroded(region, block.width(), Qt::Horizontal), block.height(), Qt::Vertical)
                .isEmpty();
}

// Stored places come from a file anyone can edit: any int must pass without overflow.
struct Span
{
    qint64 start;
    qint64 length;

    qint64 end() const { return start + length; } // one past the last
};

Span horizontal(const QRect &r, qint64 offset)
{
    return { offset + r.x(), r.width() };
}

Span vertical(const QRect &r, qint64 offset)
{
    return { offset + r.y(), r.height() };
}

qint64 gap(const Span &a, const Span &b)
{
    return std::max<qint64>({ 0, b.start - a.end(), a.start - b.end() });
}

bool overlaps(const Span &a, const Span &b)
{
    return a.start < b.end() && b.start < a.end();
}

// Inside the area where it fits; else at its start, as the place of its title bar.
qint64 fitted(const Span &window, const Span &area)
{
    if (window.length >= area.length)
        return area.start;
    return std::clamp(window.start, area.start, area.end() - window.length);
}

bool withinReach(QPoint wanted, const QRect &window, const QRegion &grabbable,
                 const QList<QRect> &available)
{
    QRect screens;
    for (const QRect &area : available)
        screens |= area;
    // Far beyond every screen: not even translated, which could overflow.
    if (!overlaps(horizontal(window, wanted.x()), horizontal(screens, 0))
        || !overlaps(vertical(window, wanted.y()), vertical(screens, 0)))
        return false;
    // One region for all screens: a grab across the border of two monitors works too.
    QRegion reach;
    for (const QRect &area : available)
        reach += area;
    const QRect bounds = grabbable.boundingRect();
    const QSize block(qMin(REACH, bounds.width()), qMin(REACH, bounds.height()));
    return holdsBlock(grabbable.translated(wanted) & reach, block);
}

} // namespace

QPoint placeWithinReach(QPoint wanted, const QRect &window, const QRegion &grabbable,
                        const QList<QRect> &available)
{
    // Nothing to grab, or nowhere to put it: nothing to mend.
    if (available.isEmpty() || grabbable.isEmpty() || window.isEmpty())
        return wanted;
    if (withinReach(wanted, window, grabbable, available))
        return wanted;

    const Span x = horizontal(window, wanted.x());
    const Span y = vertical(window, wanted.y());
    // The nearest screen by the gap between it and the window; the first of equals.
    const QRect *nearest = nullptr;
    double nearestGap = std::numeric_limits<double>::infinity();
    for (const QRect &area : available) {
        const double dx = double(gap(x, horizontal(area, 0)));
        const double dy = double(gap(y, vertical(area, 0)));
        const double distance = dx * dx + dy * dy;
        if (distance < nearestGap) {
            nearest = &area;
            nearestGap = distance;
        }
    }
    const qint64 left = fitted(x, horizontal(*nearest, 0));
    const qint64 top = fitted(y, vertical(*nearest, 0));
    return QPoint(int(left - window.x()), int(top - window.y()));
}

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}
