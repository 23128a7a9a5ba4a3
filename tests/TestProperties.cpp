/*
 * Exercises Properties, a hash table of string keys and values that loads and stores a
 * line-oriented key=value text format. Helper functions move tables through in-memory buffers.
 * stored writes with a fixed moment so outputs compare byte for byte, loadInto reads bytes back,
 * and entriesOf copies a table into a sorted map so comparisons ignore the table's own key order.
 * Two small QIODevice subclasses fail reads or writes on demand to reach the error paths. The
 * tests cover the hash-to-bucket mapping, chain order and growth, escaping, the date line, parsing
 * rules and errors, and random or oversized input that must survive a round trip.
 */
#include "Properties.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>
#include <limits>

using Entries = QMap<QString, QString>;

namespace {

// Passing this moment to store makes its date line exactly fixedDateLine, which the helpers below
// cut off or put in front of expected output.
const QDateTime fixedMoment(QDate(2009, 1, 5), QTime(9, 3, 7), QTimeZone::utc());
const QByteArray fixedDateLine = "#Mon Jan 05 09:03:07 UTC 2009\r\n";

Entries entriesOf(const Properties &table)
{
    Entries result;
    // Each value is fetched with a null default. The QMap sorts the keys, so two tables with equal
    // entries in different bucket orders compare equal.
    for (const QString &key : table.keys())
        result.insert(key, table.getProperty(key, QString()));
    return result;
}

QByteArray stored(const Properties &table, const std::optional<QString> &comment = std::nullopt)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    table.store(buffer, comment, fixedMoment);
    return buffer.data();
}

// The entry lines only: what follows the date line.
QByteArray storedEntries(const Properties &table)
{
    // The output is not sliced blindly: without the expected date line, the marker makes a
    // QCOMPARE failure show the whole output.
    const QByteArray all = stored(table);
    if (!all.startsWith(fixedDateLine))
        return "(no date line) " + all;
    return all.mid(fixedDateLine.size());
}

void loadInto(Properties &table, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    table.load(buffer);
}

Entries loaded(const QByteArray &bytes)
{
    Properties table;
    loadInto(table, bytes);
    return entriesOf(table);
}

// Stores whatever the table holds and reads it back into an empty one.
void verifyRoundTrip(const Properties &table)
{
    // The comment line store writes is not read back as an entry, so only the entries themselves
    // must match.
    Properties again;
    loadInto(again, stored(table, QStringLiteral("comment")));
    QCOMPARE(entriesOf(again), entriesOf(table));
}

// Gives `good` bytes, then fails.
class FailingReader : public QIODevice
{
public:
    // The error string is set up front so a test can compare it with the message of the error load
    // raises.
    explicit FailingReader(QByteArray good) : good(std::move(good))
    {
        setErrorString(QStringLiteral("the disk went away"));
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Once the good bytes are used up, every read returns -1, which QIODevice treats as a read
        // error rather than end of data.
        if (good.isEmpty())
            return -1;
        // Copies at most maxSize bytes and drops them from the front. A reader asking for more
        // than is left gets the rest in one call and the error on the next.
        const qint64 count = std::min<qint64>(maxSize, good.size());
        memcpy(data, good.constData(), size_t(count));
        good.remove(0, count);
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    bool isSequential() const override { return true; }

private:
    QByteArray good;
};

// Accepts `room` bytes, then every write fails.
class FullWriter : public QIODevice
{
public:
    explicit FullWriter(qint64 room) : room(room) { }
    QByteArray received;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Takes as much of each write as still fits. With room 10, a first write of 30 bytes takes
        // 10 and returns 10, and every later write finds no room and returns -1.
        const qint64 count = std::min(size, room - qint64(received.size()));
        if (count <= 0)
            return -1;
        received.append(data, count);
        return count;
    }
    bool isSequential() const override { return true; }

private:
    qint64 room;
};

QString randomText(QRandomGenerator &random)
{
    // Characters the format must escape or treat specially: blanks, line ends, the backslash,
    // comment and separator signs, NUL, DEL, a no-break space, and the letter u that escapes put
    // after a backslash.
    static const char16_t special[] = { u' ', u' ', u'\t', u'\n', u'\r', u'\f',   u'\v',   u'\\',
                                        u'!', u'#', u':',  u'=',  u'\0', u'\x7f', u'\xa0', u'u' };
    QString text;
    // From zero to seven characters. Each is drawn from one of four equally likely classes: a
    // special character, printable ASCII, any UTF-16 unit (lone surrogates included), or a code
    // point above U+FFFF added as a surrogate pair.
    const int length = random.bounded(8);
    for (int i = 0; i < length; ++i) {
        switch (random.bounded(4)) {
        case 0:
            text += QChar(special[random.bounded(int(std::size(special)))]);
            break;
        case 1:
            text += QChar(char16_t(random.bounded(0x20, 0x7F)));
            break;
        case 2:
            text += QChar(char16_t(random.bounded(0x10000)));
            break;
        default: {
            const char32_t outside = char32_t(random.bounded(0x10000, 0x110000));
            text += QString::fromUcs4(&outside, 1);
        }
        }
    }
    return text;
}

} // namespace

class TestProperties : public QObject
{
    Q_OBJECT

private slots:
    void hash_data();
    void hash();
    void positionKeysOrder_data();
    void positionKeysOrder();
    void chainsAndGrowth();
    void moves();
    void store_data();
    void store();
    void storeComment_data();
    void storeComment();
    void storeDateLineIsCurrentLocalTime();
    void storeIgnoresWriteFailures_data();
    void storeIgnoresWriteFailures();
    void storeFlushesFile();
    void dateText_data();
    void dateText();
    void load_data();
    void load();
    void loadFormatError_data();
    void loadFormatError();
    void loadIoError();
    void roundTrip_data();
    void roundTrip();
    void badInput_data();
    void badInput();
};

void TestProperties::hash_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint32>("hash");
    QTest::addColumn<qsizetype>("bucket");

    // The expected buckets for 11 buckets are the hash's magnitude modulo 11. For example,
    // 1343129726 = 11 × 122102702 + 4 gives 4, and -581918226 gives 10. Keys that differ only in
    // their last letter have hashes one apart, so they land in neighbouring buckets.
    QTest::newRow("empty") << QString() << 0 << qsizetype(0);
    QTest::newRow("talkShell.x") << QStringLiteral("talkShell.x") << -581918226 << qsizetype(10);
    QTest::newRow("talkShell.y") << QStringLiteral("talkShell.y") << -581918225 << qsizetype(9);
    QTest::newRow("desktopShell.y")
        << QStringLiteral("desktopShell.y") << 1343129727 << qsizetype(5);
    QTest::newRow("desktopShell.x")
        << QStringLiteral("desktopShell.x") << 1343129726 << qsizetype(4);
    // The most negative hash has no positive int counterpart. Its expected bucket 2 is 2^31 modulo
    // 11, because 2147483648 = 11 × 195225786 + 2.
    QTest::newRow("most negative") << QStringLiteral("polygenelubricants")
                                   << std::numeric_limits<qint32>::min() << qsizetype(2);
    // A surrogate pair is two characters: 31 * 0xD83D + 0xDE00.
    QTest::newRow("outside BMP") << QString::fromUtf8("\xF0\x9F\x98\x80") << 1772899
                                 << qsizetype(1772899 % 11);
}

void TestProperties::hash()
{
    QFETCH(QString, key);
    QFETCH(qint32, hash);
    QFETCH(qsizetype, bucket);
    QCOMPARE(Properties::hashOf(key), hash);
    QCOMPARE(Properties::bucketOf(hash, 11), bucket);
}

void TestProperties::positionKeysOrder_data()
{
    QTest::addColumn<QStringList>("setOrder");
    // The list starts sorted, so next_permutation yields all 24 orders before returning false.
    QStringList keys { "desktopShell.x", "desktopShell.y", "talkShell.x", "talkShell.y" };
    do {
        QTest::newRow(qPrintable(keys.join(','))) << keys;
    } while (std::next_permutation(keys.begin(), keys.end()));
}

void TestProperties::positionKeysOrder()
{
    QFETCH(QStringList, setOrder);
    Properties table;
    for (const QString &key : setOrder)
        table.setProperty(key, QStringLiteral("1"));
    // Whatever the insertion order, store writes these keys by bucket from high to low: 10, 9, 5,
    // 4 out of 11, as hash_data lists them.
    QCOMPARE(
        storedEntries(table),
        QByteArray("talkShell.x=1\r\ntalkShell.y=1\r\ndesktopShell.y=1\r\ndesktopShell.x=1\r\n"));
}

// "a", "zn", "ZZ" and "Qt" share bucket 9 of 11 and bucket 5 of 23; "x" is in bucket 10 of 11
// and joins them in bucket 5 of 23; "c" to "f" are alone in both.
void TestProperties::chainsAndGrowth()
{
    // keys() runs from the highest bucket down and lists the newest key first within a bucket.
    // Setting zn again changes its value without moving it or adding a second entry.
    Properties table;
    for (const char *key : { "a", "zn", "ZZ", "x", "c", "d", "e", "f" })
        table.setProperty(QString::fromLatin1(key), QStringLiteral("1"));
    table.setProperty(QStringLiteral("zn"), QStringLiteral("2"));
    QCOMPARE(table.bucketCount(), 11);
    QCOMPARE(table.keys(), QStringList({ "x", "ZZ", "zn", "a", "f", "e", "d", "c" }));

    // The ninth key grows the table from 11 to 23 buckets. The moved keys x, ZZ, zn and a keep
    // their relative order in bucket 5, and the new key Qt goes in front of them.
    table.setProperty(QStringLiteral("Qt"), QStringLiteral("1"));
    QCOMPARE(table.bucketCount(), 23);
    QCOMPARE(table.keys(), QStringList({ "f", "e", "d", "c", "Qt", "x", "ZZ", "zn", "a" }));
    QCOMPARE(table.getProperty(QStringLiteral("zn"), QString()), QStringLiteral("2"));
    QCOMPARE(table.size(), 9);
}

void TestProperties::moves()
{
    Properties source;
    source.setProperty(QStringLiteral("k"), QStringLiteral("v"));
    Properties target(std::move(source));
    QCOMPARE(entriesOf(target), Entries({ { "k", "v" } }));

    target = Properties();
    QCOMPARE(target.size(), 0);

    // A moved-from table is an empty table again once used.
    source.setProperty(QStringLiteral("x"), QStringLiteral("1"));
    QCOMPARE(entriesOf(source), Entries({ { "x", "1" } }));
    // Once reused, the moved-from table has 11 buckets, the count chainsAndGrowth sees before it
    // grows.
    QCOMPARE(source.bucketCount(), 11);
}

void TestProperties::store_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("plain") << "talkShell.x"
                           << "-40" << QByteArray("talkShell.x=-40");
    QTest::newRow("empty key and value") << ""
                                         << "" << QByteArray("=");
    QTest::newRow("two leading blanks") << "k"
                                        << "  x" << QByteArray("k=\\ \\ x");
    QTest::newRow("inner blanks") << "a b"
                                  << "c d" << QByteArray("a\\ b=c d");
    QTest::newRow("edge blanks") << " k "
                                 << " v " << QByteArray("\\ k\\ =\\ v ");
    QTest::newRow("blank after tab") << "k"
                                     << "\t x" << QByteArray("k=\\t x");
    QTest::newRow("signs") << "\\!#:="
                           << "\\!#:=" << QByteArray("\\\\\\!\\#\\:\\==\\\\\\!\\#\\:\\=");
    QTest::newRow("tab lf cr") << "\t\n\r"
                               << "\t\n\r" << QByteArray("\\t\\n\\r=\\t\\n\\r");
    QTest::newRow("other controls") << QString::fromUtf16(u"\f\v\0\x1f", 4) << "\x7f"
                                    << QByteArray("\\u000c\\u000b\\u0000\\u001f=\\u007f");
    QTest::newRow("beyond ASCII") << QString::fromUtf16(u"\u00e9\u3042\uffff")
                                  << QString::fromUtf8("\xF0\x9F\x98\x80")
                                  << QByteArray("\\u00e9\\u3042\\uffff=\\ud83d\\ude00");
    QTest::newRow("printable ASCII") << "~A0\""
                                     << "~a9'" << QByteArray("~A0\"=~a9'");
}

void TestProperties::store()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    Properties table;
    table.setProperty(key, value);
    // The comment, the date line and the single entry each end with CR LF.
    QCOMPARE(stored(table, QStringLiteral("Configration Infomation")),
             "#Configration Infomation\r\n" + fixedDateLine + line + "\r\n");
}

void TestProperties::storeComment_data()
{
    QTest::addColumn<std::optional<QString>>("comment");
    QTest::addColumn<QByteArray>("line");
    // Without a comment no comment line is written, but an empty one still gives a lone '#'. The
    // text is not escaped. Characters within ISO-8859-1 become single bytes and every other UTF-16
    // unit becomes '?', so the emoji's surrogate pair gives two.
    QTest::newRow("none") << std::optional<QString>() << QByteArray();
    QTest::newRow("empty") << std::optional<QString>(QString()) << QByteArray("#\r\n");
    QTest::newRow("unescaped") << std::optional<QString>("a=b \\ #!:")
                               << QByteArray("#a=b \\ #!:\r\n");
    QTest::newRow("beyond ISO-8859-1")
        << std::optional<QString>(QString::fromUtf8("Gr\u00fc\u00dfe \u3042 \xF0\x9F\x98\x80"))
        << QByteArray("#Gr\xfc\xdf"
                      "e ? ??\r\n");
}

// An empty table: the comment line, if any, and the date line, nothing else.
void TestProperties::storeComment()
{
    QFETCH(std::optional<QString>, comment);
    QFETCH(QByteArray, line);
    QCOMPARE(stored(Properties(), comment), line + fixedDateLine);
}

void TestProperties::storeDateLineIsCurrentLocalTime()
{
    Properties table;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Without a moment, store uses the current time, so only the shape is checked: weekday, month,
    // two-digit day and time, a zone name without blanks, and a year of at least four digits.
    table.store(buffer, std::nullopt);
    const QString text = QString::fromLatin1(buffer.data());
    static const QRegularExpression pattern(
        "^#(Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
        "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
        "[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [^ \r\n]+ [0-9]{4,}\r\n$");
    QVERIFY2(pattern.match(text).hasMatch(), qPrintable(text));
}

void TestProperties::storeIgnoresWriteFailures_data()
{
    QTest::addColumn<qint64>("room");
    QTest::newRow("nothing") << qint64(0);
    QTest::newRow("part of the date line") << qint64(10);
    // The -1 is turned into all but the last byte once the full output size is known.
    QTest::newRow("all but the last byte") << qint64(-1);
}

void TestProperties::storeIgnoresWriteFailures()
{
    QFETCH(qint64, room);
    Properties table;
    table.setProperty(QStringLiteral("talkShell.x"), QStringLiteral("3"));
    const QByteArray full = stored(table, QStringLiteral("c"));
    if (room < 0)
        room += full.size();
    FullWriter out(room);
    out.open(QIODevice::WriteOnly);
    // store must return normally when writes fail; the writer then holds exactly the prefix it had
    // room for.
    table.store(out, QStringLiteral("c"), fixedMoment);
    QCOMPARE(out.received, full.left(room));
}

void TestProperties::storeFlushesFile()
{
    Properties table;
    table.setProperty(QStringLiteral("k"), QStringLiteral("v"));
    QTemporaryFile file;
    QVERIFY(file.open());
    // A second handle reads every byte while file is still open, which needs store to flush the
    // device and leave it open.
    table.store(file, std::nullopt, fixedMoment);
    QVERIFY(file.isOpen());
    QFile reader(file.fileName());
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.readAll(), fixedDateLine + "k=v\r\n");
}

void TestProperties::dateText_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");

    // The expected texts use the zone abbreviation where these rows expect one, such as CET and
    // CEST for Berlin, and otherwise GMT with a signed hh:mm offset. The year is padded to four
    // digits, as 0999 shows.
    const auto at = [](int y, int mo, int d, int h, int mi, int s, const QTimeZone &zone) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
    };
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone dubai("Asia/Dubai");
    const QTimeZone kathmandu("Asia/Kathmandu");
    const QTimeZone saoPaulo("America/Sao_Paulo");
    // These zones come from the system time zone database; without it the rows cannot be built.
    QVERIFY2(berlin.isValid() && dubai.isValid() && kathmandu.isValid() && saoPaulo.isValid(),
             "the time zone database (tzdata) is missing");

    QTest::newRow("UTC") << fixedMoment << "Mon Jan 05 09:03:07 UTC 2009";
    QTest::newRow("named") << at(2023, 12, 31, 23, 59, 59, berlin)
                           << "Sun Dec 31 23:59:59 CET 2023";
    QTest::newRow("named, daylight saving")
        << at(2024, 7, 6, 0, 0, 0, berlin) << "Sat Jul 06 00:00:00 CEST 2024";
    QTest::newRow("numeric only") << at(2009, 1, 5, 9, 3, 7, dubai)
                                  << "Mon Jan 05 09:03:07 GMT+04:00 2009";
    QTest::newRow("numeric, minutes")
        << at(2021, 2, 3, 4, 5, 6, kathmandu) << "Wed Feb 03 04:05:06 GMT+05:45 2021";
    QTest::newRow("numeric, behind")
        << at(2022, 6, 1, 12, 0, 0, saoPaulo) << "Wed Jun 01 12:00:00 GMT-03:00 2022";
    QTest::newRow("fixed offset") << at(2009, 1, 5, 9, 3, 7, QTimeZone(9 * 3600))
                                  << "Mon Jan 05 09:03:07 GMT+09:00 2009";
    QTest::newRow("short year") << at(999, 3, 4, 5, 6, 7, QTimeZone::utc())
                                << "Mon Mar 04 05:06:07 UTC 0999";
}

void TestProperties::dateText()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(Properties::dateText(moment), text);
}

void TestProperties::load_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Entries>("entries");

    const Entries kv { { "key", "value" } };
    // A key ends at the first unescaped '=', ':' or blank. Blanks before the key and around the
    // separator are skipped, but only one '=' or ':' is taken, so a second sign starts the value,
    // and trailing blanks stay in it. The bytes 0x0B, 0x0C, 0x1C, 0x1F and tab count as blanks
    // here, while 0xA0 does not.
    QTest::newRow("equals") << QByteArray("key=value") << kv;
    QTest::newRow("colon, blanks around") << QByteArray("  key : value") << kv;
    QTest::newRow("blanks only") << QByteArray("key   value") << kv;
    QTest::newRow("other whitespace") << QByteArray("\x0b\x0c\x1c key\x1f=\x09value") << kv;
    QTest::newRow("trailing blank kept") << QByteArray("k=12 ") << Entries { { "k", "12 " } };
    QTest::newRow("second sign is value") << QByteArray("k:=v") << Entries { { "k", "=v" } };
    QTest::newRow("sign after blank") << QByteArray("k =:v") << Entries { { "k", ":v" } };
    QTest::newRow("key alone") << QByteArray("key  ") << Entries { { "key", "" } };
    QTest::newRow("empty key") << QByteArray("=v") << Entries { { "", "v" } };
    QTest::newRow("no-break space is no blank")
        << QByteArray("\xa0k\xa0=v") << Entries { { "\u00a0k\u00a0", "v" } };
    // '#' or '!' starts a comment only as the first non-blank character of a line; anywhere else
    // it is plain text.
    QTest::newRow("comments") << QByteArray("#a=1\n!b=2\n  #c=3\n\t!d=4\ne=5#6")
                              << Entries { { "e", "5#6" } };
    QTest::newRow("empty") << QByteArray() << Entries {};
    QTest::newRow("comments and blank lines only")
        << QByteArray("#x\r\n\r\n   \n!y\r") << Entries {};
    // CR, LF and CR LF each end a line, and an empty line between them adds nothing. A later value
    // for the same key replaces the earlier one.
    QTest::newRow("line ends") << QByteArray("a=1\rb=2\nc=3\r\nd=4\r\re=5\n\nf=6")
                               << Entries { { "a", "1" }, { "b", "2" }, { "c", "3" },
                                            { "d", "4" }, { "e", "5" }, { "f", "6" } };
    QTest::newRow("same key twice") << QByteArray("k=1\nk=2\n") << Entries { { "k", "2" } };
    // A backslash before the line end joins the next line with its leading blanks dropped, whether
    // the joined text belongs to the key or the value.
    QTest::newRow("continuation") << QByteArray("k=1\\\n  23") << Entries { { "k", "123" } };
    QTest::newRow("continuation, CR LF, key")
        << QByteArray("k\\\r\n \tey=1\\\r\n\t2") << Entries { { "key", "12" } };
    // The reader takes the input in 16 KiB chunks: a CR LF split between two of them is still
    // one line end, also inside a continuation.
    const QByteArray toBoundary = "k=" + QByteArray(16 * 1024 - 4, 'x');
    const QString xs(16 * 1024 - 4, u'x');
    // toBoundary is 16382 bytes. In this row the backslash is byte 16383 and CR is byte 16384, the
    // last of the first chunk, so LF starts the second chunk. In the next row a lone CR is byte
    // 16384 and 'z' begins the new line.
    QTest::newRow("continuation, CR LF across the read boundary")
        << toBoundary + "\\\r\n  more\r\nz=1" << Entries { { "k", xs + "more" }, { "z", "1" } };
    QTest::newRow("CR at the end of a chunk, no LF")
        << toBoundary + "y\rz=1" << Entries { { "k", xs + "y" }, { "z", "1" } };
    // A joined line is never read as a comment, even when it starts with '#'. A continuation onto
    // a line of blanks ends the value there.
    QTest::newRow("continuation is no comment")
        << QByteArray("k=1\\\n#2\n!x") << Entries { { "k", "1#2" } };
    QTest::newRow("continuation onto blank line")
        << QByteArray("a=1\\\n   \nb=2") << Entries { { "a", "1" }, { "b", "2" } };
    // Two backslashes are one escaped backslash and leave the line end alone, while three add a
    // continuation. A backslash at the end of the input is dropped.
    QTest::newRow("escaped backslash ends line")
        << QByteArray("a=x\\\\\nb=y") << Entries { { "a", "x\\" }, { "b", "y" } };
    QTest::newRow("three backslashes continue")
        << QByteArray("a=x\\\\\\\nb=y") << Entries { { "a", "x\\b=y" } };
    QTest::newRow("backslash at end of file") << QByteArray("a=1\\") << Entries { { "a", "1" } };
    QTest::newRow("key ended by backslash at end of file")
        << QByteArray("abc\\") << Entries { { "abc", "" } };
    // A backslash alone continues into nothing, which gives an entry with an empty key and value.
    QTest::newRow("backslash alone") << QByteArray("\\\n") << Entries { { "", "" } };
    QTest::newRow("escapes") << QByteArray("\\n\\r\\t\\f\\ \\\\=\\u0041\\u00e9\\u00E9\\u3042\\q")
                             << Entries { { "\n\r\tf \\", "A\u00e9\u00e9\u3042q" } };
    QTest::newRow("escaped signs in key")
        << QByteArray("\\#a\\!\\:\\=\\ b=c") << Entries { { "#a!:= b", "c" } };
    QTest::newRow("short \\u dropped") << QByteArray("a=\\u12\nb=\\u\nc=x\\u\\n")
                                       << Entries { { "a", "12" }, { "b", "" }, { "c", "x\n" } };
    QTest::newRow("short \\u before separator") << QByteArray("a\\u=b") << Entries { { "a", "b" } };
    // Each byte is read as one ISO-8859-1 character, and NUL bytes stay in keys and values.
    QTest::newRow("high bytes") << QByteArray("k=\x80\xe9\xff")
                                << Entries { { "k", "\u0080\u00e9\u00ff" } };
    QTest::newRow("NUL bytes") << QByteArray("a\0=\0b", 5)
                               << Entries { { QString::fromUtf16(u"a\0", 2),
                                              QString::fromUtf16(u"\0b", 2) } };
}

void TestProperties::load()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, entries);
    QCOMPARE(loaded(bytes), entries);
}

void TestProperties::loadFormatError_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Entries>("before");

    QTest::newRow("in value") << QByteArray("a=1\nb=\\u00g1\nc=3") << Entries { { "a", "1" } };
    QTest::newRow("in key") << QByteArray("a=1\r\nb=2\r\n\\uZZZZ=3\r\nc=4")
                            << Entries { { "a", "1" }, { "b", "2" } };
    QTest::newRow("separator within the code") << QByteArray("k\\u12=x") << Entries {};
}

void TestProperties::loadFormatError()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, before);
    Properties table;
    QVERIFY_THROWS_EXCEPTION(Properties::FormatError, loadInto(table, bytes));
    QCOMPARE(entriesOf(table), before);
}

void TestProperties::loadIoError()
{
    // The ten good bytes hold two whole lines and part of a third; the read after them fails.
    FailingReader in("a=1\nb=2\nc=");
    in.open(QIODevice::ReadOnly);
    Properties table;
    // A try block is used instead of QVERIFY_THROWS_EXCEPTION so the caught error's message can be
    // compared with the device's error string.
    try {
        table.load(in);
        QFAIL("no error");
    } catch (const Properties::IoError &error) {
        QCOMPARE(QString::fromStdString(error.what()), in.errorString());
    }
    // Lines read before the failure are kept, and the cut-off "c=" line is not added.
    QCOMPARE(entriesOf(table), Entries({ { "a", "1" }, { "b", "2" } }));
}

void TestProperties::roundTrip_data()
{
    QTest::addColumn<quint32>("seed");
    // Forty fixed seeds make the random tables the same on every run, so each row can be
    // reproduced by its name.
    for (quint32 seed = 1; seed <= 40; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void TestProperties::roundTrip()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    Properties table;
    // Up to 29 pairs; a repeated random key overwrites, so the table may hold fewer.
    const int count = random.bounded(30);
    for (int i = 0; i < count; ++i)
        table.setProperty(randomText(random), randomText(random));
    verifyRoundTrip(table);
}

void TestProperties::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    constexpr int mebibyte = 1 << 20;

    QByteArray random(mebibyte, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(random.data()), mebibyte / 4);
    // Random bytes hold "\u" with non-hex digits sooner or later: take the part before that too.
    QTest::newRow("random bytes") << random;
    QTest::newRow("random bytes, no backslashes") << QByteArray(random).replace('\\', 'x');
    // These rows stress long lines, long runs of one byte and a million continuations. None has a
    // fixed expected result: whatever loads must survive a round trip.
    QTest::newRow("one long line") << "k=" + QByteArray(mebibyte, 'x');
    QTest::newRow("NUL bytes") << QByteArray(mebibyte, '\0');
    QTest::newRow("backslashes") << QByteArray(mebibyte, '\\');
    QTest::newRow("ends in backslash") << QByteArray("a=1\nb=2\\");
    QTest::newRow("continuation lines") << "k=\\\n" + QByteArray("x\\\n").repeated(1000000);
    QTest::newRow("continuation lines of backslashes")
        << "k=\\\n" + QByteArray("\\\\\\\n").repeated(1000000);
    QTest::newRow("line ends") << QByteArray("\r").repeated(mebibyte);
    // 2^16 keys sharing one hash: "Aa" and "BB" hash alike.
    QByteArray colliding;
    // Each key spells the 16 bits of n, with "Aa" for 0 and "BB" for 1. All 65536 keys are
    // therefore distinct, 32 characters long and equal in hash, so they share one chain.
    for (int n = 0; n < 1 << 16; ++n) {
        for (int bit = 0; bit < 16; ++bit)
            colliding += (n >> bit) & 1 ? "BB" : "Aa";
        colliding += "=\n";
    }
    QTest::newRow("keys sharing a hash") << colliding;
}

void TestProperties::badInput()
{
    QFETCH(QByteArray, bytes);
    Properties table;
    try {
        // A FormatError only stops the load; the table keeps what was read before it, and that
        // must round-trip.
        loadInto(table, bytes);
    } catch (const Properties::FormatError &) { }
    verifyRoundTrip(table);
}

QTEST_GUILESS_MAIN(TestProperties)
#include "TestProperties.moc"
