// libFuzzer target: any bytes go through load, and whatever it read must survive store and load.
#include "Properties.h"

#include <QBuffer>
#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Properties table;
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    try {
        table.load(in);
    } catch (const Properties::FormatError &) {
        // The lines before the bad escape stay in the table; they are checked below.
    }

    static const QDateTime moment(QDate(2009, 1, 5), QTime(9, 3, 7), QTimeZone::utc());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    table.store(out, QStringLiteral("fuzz"), moment);
    out.close();
    out.open(QIODevice::ReadOnly);
    Properties again;
    try {
        again.load(out);
    } catch (const Properties::FormatError &) {
        fail("the stored text has a bad escape");
    }

    if (again.size() != table.size())
        fail("the number of entries changed");
    const QString missing = QStringLiteral("(missing)");
    for (const QString &key : table.keys()) {
        if (again.getProperty(key, missing) != table.getProperty(key, QString()))
            fail("a value changed");
    }
    return 0;
}
