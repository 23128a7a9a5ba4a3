#pragma once

#include <QImage>
#include <QRegion>

// The window shape of a face picture: every pixel whose raw value (the colour index of an
// indexed picture, else the RGB value without alpha) differs from the top-left pixel's.
QRegion buildShape(const QImage &picture);
