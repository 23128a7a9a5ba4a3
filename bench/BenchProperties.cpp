// One save and one load of the settings table: the four positions the program keeps, and a
// table of a thousand entries. Saves go into memory and, as the program does, into a real file
// through QSaveFile (write to a temporary, then rename over the old file).
#include "Constant.h"
#include "MyProperties.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

MyProperties table(int entries)
{
    MyProperties properties;
    const QString positions[]
        = { Constant::DESKTOP_SHELL_X_POSITION, Constant::DESKTOP_SHELL_Y_POSITION,
            Constant::TALK_SHELL_X_POSITION, Constant::TALK_SHELL_Y_POSITION };
    for (int i = 0; i < entries; ++i) {
        const QString key = i < 4 ? positions[i] : QStringLiteral("window%1.x").arg(i);
        properties.putInt(key, i * 37 - 500);
    }
    return properties;
}

// Writes the table into memory with the same header line the timed stores use, so its size stands
// for one store and its text is the input of both load benchmarks.
QByteArray stored(const MyProperties &properties)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    properties.store(buffer, QStringLiteral("Configration Infomation"));
    return buffer.data();
}

void storeToBuffer(benchmark::State &state)
{
    // The table is built once, outside the timed loop, so only the store itself is measured.
    const MyProperties properties = table(int(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        properties.store(buffer, QStringLiteral("Configration Infomation"));
        // Sums the real size of each store, so the byte rate follows the actual output length.
        bytes += buffer.size();
        benchmark::DoNotOptimize(buffer.data().constData());
    }
    state.SetBytesProcessed(bytes);
}

void storeToSaveFile(benchmark::State &state)
{
    const MyProperties properties = table(int(state.range(0)));
    QTemporaryDir directory;
    if (!directory.isValid()) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const QString path = directory.filePath(Constant::FILE_CONFIG);
    for (auto _ : state) {
        // A fresh QSaveFile for each pass, since commit() finishes it; each commit renames over
        // the file the previous pass left.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot open the file");
            // break, not return, so the byte count below is still set for the passes that ran.
            break;
        }
        properties.store(file, QStringLiteral("Configration Infomation"));
        if (!file.commit()) {
            state.SkipWithError("cannot commit the file");
            break;
        }
    }
    // Counts one in-memory store per iteration rather than measuring what reached the file.
    state.SetBytesProcessed(qint64(state.iterations()) * stored(properties).size());
}

void loadFromBuffer(benchmark::State &state)
{
    // The text is made once before timing, so each pass times parsing only.
    const QByteArray text = stored(table(int(state.range(0))));
    for (auto _ : state) {
        QBuffer buffer;
        // A new QBuffer per pass over the same text, opened read-only, so every load starts at the
        // first byte.
        buffer.setData(text);
        buffer.open(QIODevice::ReadOnly);
        MyProperties properties;
        properties.load(buffer);
        // Using the entry count keeps the load from being optimised away.
        benchmark::DoNotOptimize(properties.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

void loadFromFile(benchmark::State &state)
{
    const QByteArray text = stored(table(int(state.range(0))));
    QTemporaryDir directory;
    const QString path = directory.filePath(Constant::FILE_CONFIG);
    QFile out(path);
    // The short-circuit skips opening and writing when the temporary directory is not valid, and a
    // short write also skips the benchmark.
    if (!directory.isValid() || !out.open(QIODevice::WriteOnly) || out.write(text) != text.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    out.close();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the file");
            break;
        }
        MyProperties properties;
        properties.load(file);
        benchmark::DoNotOptimize(properties.size());
    }
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}

} // namespace

// Arg 4 keeps only the four position keys; Arg 1000 adds 996 keys of the form windowN.x.
BENCHMARK(storeToBuffer)->Arg(4)->Arg(1000);
BENCHMARK(storeToSaveFile)->Arg(4)->Arg(1000);
BENCHMARK(loadFromBuffer)->Arg(4)->Arg(1000);
BENCHMARK(loadFromFile)->Arg(4)->Arg(1000);

BENCHMARK_MAIN();
