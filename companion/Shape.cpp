#include "Shape.h"

#include <QRect>
#include <QtAlgorithms>

#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

template<typename Pixel> struct Key
{
    Pixel value; // with the ignored bits set
    Pixel ignored; // bits that are no part of the colour: the alpha of a 32-bit pixel

    bool matches(Pixel pixel) const { return Pixel(pixel | ignored) == value; }
};

// Bit i set where pixel i has the key's value; at most 64 pixels.
template<typename Pixel> quint64 keyedBits(const Pixel *pixels, int count, const Key<Pixel> &key)
{
    quint64 bits = 0;
    for (int i = 0; i < count; ++i)
        bits |= quint64(key.matches(pixels[i])) << i;
    return bits;
}

#ifdef __SSE2__
// Sixteen pixels a step, no more work than a plain pass over them.
quint64 keyedBits64(const quint32 *pixels, const Key<quint32> &key)
{
    const __m128i ignored = _mm_set1_epi32(int(key.ignored));
    const __m128i value = _mm_set1_epi32(int(key.value));
    const auto matches = [&](const quint32 *four) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i *>(four));
        return _mm_cmpeq_epi32(_mm_or_si128(loaded, ignored), value);
    };
    quint64 bits = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i low = _mm_packs_epi32(matches(pixels + i), matches(pixels + i + 4));
        const __m128i high = _mm_packs_epi32(matches(pixels + i + 8), matches(pixels + i + 12));
        bits |= quint64(uint(_mm_movemask_epi8(_mm_packs_epi16(low, high)))) << i;
    }
    return bits;
}

quint64 keyedBits64(const uchar *pixels, const Key<uchar> &key)
{
    const __m128i value = _mm_set1_epi8(char(key.value));
    quint64 bits = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i loaded = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pixels + i));
        bits |= quint64(uint(_mm_movemask_epi8(_mm_cmpeq_epi8(loaded, value)))) << i;
    }
    return bits;
}
#else
template<typename Pixel> quint64 keyedBits64(const Pixel *pixels, const Key<Pixel> &key)
{
    return keyedBits(pixels, 64, key);
}
#endif

// The spans of shape pixels of one row, as begin and end columns, 64 pixels at a time.
template<typename Pixel>
void rowSpans(const Pixel *row, int width, const Key<Pixel> &key, std::vector<int> &spans)
{
    quint64 previous = 0; // the shape bit of the pixel left of the chunk; none left of the row
    const auto addEdges = [&](int x, quint64 shape) {
        // Outlines cross a row only a few times: most chunks have no edge at all.
        for (quint64 edges = shape ^ ((shape << 1) | previous); edges; edges &= edges - 1)
            spans.push_back(x + qCountTrailingZeroBits(edges));
        previous = shape >> 63;
    };
    int x = 0;
    for (; x + 64 <= width; x += 64)
        addEdges(x, ~keyedBits64(row + x, key));
    if (x < width) {
        const int count = width - x;
        addEdges(x, ~keyedBits(row + x, count, key) & ((quint64(1) << count) - 1));
    }
    if (spans.size() % 2)
        spans.push_back(width);
}

// The most rectangles kept for the next picture (1 MiB): a rare huge shape keeps nothing.
constexpr size_t KEPT_RECTS = 1 << 16;

// Row spans merged into bands of identical rows: already the banded, sorted, non-abutting
// rectangles that QRegion takes as they are.
template<typename Pixel> QRegion scan(const QImage &picture, Pixel ignored)
{
    if (picture.isNull()) // a conversion that found no memory
        return QRegion();
    const int width = picture.width();
    const int height = picture.height();
    const uchar *bits = picture.constBits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    const Key<Pixel> key { Pixel(*reinterpret_cast<const Pixel *>(bits) | ignored), ignored };

    // Kept from face to face: giving the memory back and faulting it in again costs more
    // than the whole scan.
    thread_local std::vector<QRect> rects;
    thread_local std::vector<int> band; // span edges of the rows since bandTop
    thread_local std::vector<int> spans; // span edges of the current row
    rects.clear();
    band.clear();
    int bandTop = 0;
    const auto closeBand = [&](int bottom) {
        for (size_t i = 0; i < band.size(); i += 2)
            rects.emplace_back(band[i], bandTop, band[i + 1] - band[i], bottom - bandTop);
    };
    for (int y = 0; y < height; ++y) {
        spans.clear();
        rowSpans(reinterpret_cast<const Pixel *>(bits + y * bytesPerLine), width, key, spans);
        if (spans != band) {
            closeBand(y);
            band.swap(spans);
            bandTop = y;
        }
    }
    closeBand(height);

    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    if (rects.capacity() > KEPT_RECTS)
        std::vector<QRect>().swap(rects);
    return region;
}

} // namespace

QRegion buildShape(const QImage &picture)
{
    if (picture.isNull())
        return QRegion();
    switch (picture.format()) {
    case QImage::Format_Indexed8:
        return scan<uchar>(picture, 0);
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // The conversion keeps the colour indices.
        return scan<uchar>(picture.convertToFormat(QImage::Format_Indexed8), 0);
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return scan<quint32>(picture, 0xFF000000);
    default:
        // As QImage::pixel() reads them: premultiplied pictures keep premultiplied colours.
        const bool premultiplied
            = picture.pixelFormat().premultiplied() == QPixelFormat::Premultiplied;
        return scan<quint32>(picture.convertToFormat(premultiplied
                                                         ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_ARGB32),
                             0xFF000000);
    }
}
