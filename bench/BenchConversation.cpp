// The cost of one exchange (the user's line, her face and her reply) as the talk log grows,
// and the memory that each line of the log holds. Offscreen; small drawn face pictures, so
// that the figures show the log rather than the decoding of a large picture.

#include "Controller.h"
#include "QuietOffscreen.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <vector>

namespace {

// The controller, in the working directory of the whole run.
class Conversation : private fixture::Controller
{
public:
    explicit Conversation(bool shown)
    {
        setUp(Steps::All, Directory::Current);
        if (shown) {
            mediator->openTalkShell();
            QCoreApplication::processEvents();
        }
    }

    // Her lines alone: no face to load, so that a long log is quick to make. The event loop
    // runs now and then, as it would between messages, so that no backlog of its events
    // counts as the log's.
    void fill(int lines)
    {
        for (int i = 0; i < lines; ++i) {
            mediator->talk(QStringLiteral("きづいたよー、おにーちゃん %1").arg(i),
                           &access->tirune());
            if (i % 1000 == 999)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    void exchange() { mediator->talk(QStringLiteral("やあ"), &access->onichan()); }
    int lines() const { return access->textArea()->document()->blockCount() - 1; }
};

// The face pictures and the icon, in a directory that is current for the whole run.
fixture::WorkingDirectory *workingDirectory()
{
    static fixture::WorkingDirectory directory;
    static const bool written = fixture::writePictures(directory.path());
    return written ? &directory : nullptr;
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void run(benchmark::State &state, bool shown)
{
    if (!workingDirectory()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    Conversation fixture(shown);
    fixture.fill(int(state.range(0)));
    for (auto _ : state) {
        fixture.exchange();
        // What the event loop does after the key event: with the window shown, the repaint.
        QCoreApplication::processEvents();
    }
    state.counters["lines at end"] = fixture.lines();
}

void exchange(benchmark::State &state)
{
    run(state, false);
}

void exchangeShown(benchmark::State &state)
{
    run(state, true);
}

void memoryPerLine(benchmark::State &state)
{
    if (!workingDirectory()) {
        state.SkipWithError("cannot write the pictures");
        return;
    }
    const int lines = int(state.range(0));
    double perLine = 0;
    for (auto _ : state) {
        Conversation fixture(false);
        fixture.fill(100);
        const std::size_t before = heapInUse();
        fixture.fill(lines);
        perLine = (double(heapInUse()) - double(before)) / lines;
    }
    state.counters["bytes per line"] = perLine;
}

double minimum(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

// Few iterations, so that the log of each case stays close to its nominal length; the
// minimum of the repetitions is the figure least disturbed by other load on the machine.
BENCHMARK(exchange)->Arg(0)->Arg(10000)->Arg(100000)->Iterations(500)->Repetitions(5)
        ->ComputeStatistics("min", minimum)->Unit(benchmark::kMicrosecond);
BENCHMARK(exchangeShown)->Arg(0)->Arg(10000)->Arg(100000)->Iterations(500)->Repetitions(5)
        ->ComputeStatistics("min", minimum)->Unit(benchmark::kMicrosecond);
BENCHMARK(memoryPerLine)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    bench::useQuietOffscreenPlatform();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
