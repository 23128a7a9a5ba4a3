#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRegion>

// Where a window meant to stand at `wanted` goes: there, when enough of what the pointer can
// grab of it lies on the screens' available areas; else moved inside the nearest of them,
// its top-left corner first where it is larger. `window` and `grabbable` are relative to the
// window's place.
QPoint placeWithinReach(QPoint wanted, const QRect &window, const QRegion &grabbable,
                        const QList<QRect> &available);

// The available areas of the screens, the primary one first.
QList<QRect> availableScreenAreas();
