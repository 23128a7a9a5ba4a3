#include "Shape.h"

// Placeholder until the shape builder lands.
QRegion buildShape(const QImage &picture)
{
    return QRegion(picture.rect());
}
