// The window shape of a face picture, beside one plain pass over its pixels and beside Qt's
// own mask-to-region path; and a whole face change beside decoding the picture alone.
#include "DesktopShell.h"
#include "Mediator.h"
#include "QuietOffscreen.h"
#include "Shape.h"

#include <QApplication>
#include <QBitmap>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

const QRgb KEY = qRgb(255, 255, 255);
const QSize SIZES[] = { { 256, 384 }, { 1024, 1536 }, { 4096, 4096 } };

// A figure with a ragged outline, loose strands of hair beside it and holes through it,
// shaded so that its pixels vary like a drawn face's.
QImage figure(QSize size, quint32 seed)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(KEY);
    QRandomGenerator random(seed);
    const int width = size.width();
    const int height = size.height();
    const double wobble = width / 200.0 + 1;
    double left = width * 0.3;
    double right = width * 0.7;
    for (int y = height / 20; y < height - height / 40; ++y) {
        left = qBound(1.0, left + (random.generateDouble() - 0.5) * wobble, width * 0.45);
        right = qBound(width * 0.55, right + (random.generateDouble() - 0.5) * wobble, width - 1.0);
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = int(left); x < int(right); ++x)
            row[x] = qRgb(200 + x * 40 / width, 150 + y * 60 / height, 140 + (x + y) % 40);
    }

    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(KEY));
    for (int i = 0; i < 12; ++i) {
        const int r = random.bounded(2, qMax(3, width / 30));
        painter.drawEllipse(QPoint(random.bounded(int(width * 0.35), int(width * 0.65)),
                                   random.bounded(height / 10, height * 9 / 10)),
                            r, r);
    }
    painter.setPen(QPen(QColor(60, 40, 30), qMax(1, width / 256)));
    for (int i = 0; i < 8; ++i) {
        QPoint from(random.bounded(width / 8, width / 3), random.bounded(height / 8, height / 2));
        for (int step = 0; step < 20; ++step) {
            const QPoint to = from
                + QPoint(random.bounded(-width / 60 - 1, width / 60 + 1),
                         random.bounded(height / 80 + 1));
            painter.drawLine(from, to);
            from = to;
        }
    }
    return image;
}

const QImage &picture(int index)
{
    static std::map<int, QImage> pictures;
    auto found = pictures.find(index);
    if (found == pictures.end())
        found = pictures.emplace(index, figure(SIZES[index], 7 + index)).first;
    return found->second;
}

void setSizeLabel(benchmark::State &state, QSize size)
{
    state.SetLabel(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    state.SetItemsProcessed(state.iterations() * size.width() * size.height());
}

void BM_BuildShape(benchmark::State &state)
{
    const QImage &image = picture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(buildShape(image));
    setSizeLabel(state, image.size());
}

// Reads every pixel once and tells shape from key: the least any shape builder must do.
void BM_PlainPass(benchmark::State &state)
{
    const QImage &image = picture(int(state.range(0)));
    const int width = image.width();
    const int height = image.height();
    for (auto _ : state) {
        const quint32 key = image.pixel(0, 0) & 0xFFFFFF;
        qsizetype inShape = 0;
        for (int y = 0; y < height; ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(image.constScanLine(y));
            int inRow = 0;
            for (int x = 0; x < width; ++x)
                inRow += ((row[x] ^ key) & 0xFFFFFF) != 0;
            inShape += inRow;
        }
        benchmark::DoNotOptimize(inShape);
    }
    setSizeLabel(state, image.size());
}

// Qt's path from a ready mask picture of the same shape to a region.
void BM_QtBitmapToRegion(benchmark::State &state)
{
    const QImage &image = picture(int(state.range(0)));
    // Key pixels white, the rest black, the bitmap's set colour.
    const QImage mask = image.createMaskFromColor(image.pixel(0, 0), Qt::MaskInColor);
    // Qt's region has more rectangles for the same pixels: compare pixels, not lists.
    if (!(QRegion(QBitmap::fromImage(mask)) ^ buildShape(image)).isEmpty()) {
        state.SkipWithError("Qt's region and the shape differ");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(QRegion(QBitmap::fromImage(mask)));
    setSizeLabel(state, image.size());
}

// Two faces of one size as PNG files, so that every change is a real one.
struct Faces
{
    QTemporaryDir dir;
    QString files[2];
};

const Faces &faces(int index)
{
    static std::map<int, Faces> made;
    auto found = made.find(index);
    if (found == made.end()) {
        found = made.try_emplace(index).first;
        for (int i = 0; i < 2; ++i) {
            found->second.files[i]
                = found->second.dir.filePath(QStringLiteral("surface%1.png").arg(i));
            if (!figure(SIZES[index], 100 + i).save(found->second.files[i])) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(found->second.files[i]));
                std::exit(1);
            }
        }
    }
    return found->second;
}

QImage decode(const QString &file)
{
    QImageReader reader(file);
    return reader.read();
}

void BM_DecodePng(benchmark::State &state)
{
    const Faces &face = faces(int(state.range(0)));
    int next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode(face.files[next]));
        next ^= 1;
    }
    setSizeLabel(state, SIZES[state.range(0)]);
}

// What the character window does for a new face: decode, picture, shape, size, mask, paint.
void BM_FaceChange(benchmark::State &state)
{
    const Faces &face = faces(int(state.range(0)));
    Mediator mediator;
    DesktopShell shell(&mediator);
    shell.setImage(decode(face.files[1]));
    shell.open();
    QCoreApplication::processEvents();
    int next = 0;
    for (auto _ : state) {
        shell.setImage(decode(face.files[next]));
        shell.getMyShell()->repaint();
        next ^= 1;
    }
    setSizeLabel(state, SIZES[state.range(0)]);
}

BENCHMARK(BM_BuildShape)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPass)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtBitmapToRegion)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePng)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FaceChange)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    bench::useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    // glibc gives freed memory back to the system until a large block has been freed, and
    // from then on keeps as much as that block. The program is in that state once its first
    // face has been decoded; a fresh process is not, and Qt's path would pay for it.
    QImage(256, 384, QImage::Format_ARGB32).fill(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
