/*
 * Keeps key and value text in a chained hash table and reads and writes the properties text
 * format. setProperty appends each new entry to entries, links it at the head of its bucket's
 * chain and records its position in index; grow enlarges the buckets and relinks the chains
 * without moving entries. keys and store walk the buckets from last to first, so their order
 * depends on the hashes, on insertion order and on when growth happened. load cuts the input into
 * lines with LineReader, joins continued lines and parses each with parseEntry. store escapes
 * every key and value into ASCII and writes lines ending in CR LF.
 */
#include "Properties.h"

#include <QDateTime>
#include <QFileDevice>
#include <QIODevice>

#include <utility>

namespace {

// 11 buckets at 0.75 give a threshold of 8, so adding the ninth entry first grows the table to 23
// buckets, threshold 17.
constexpr qsizetype initialBucketCount = 11;
constexpr double loadFactor = 0.75;

qsizetype thresholdFor(qsizetype bucketCount)
{
    return qsizetype(double(bucketCount) * loadFactor);
}

bool isWhitespace(uchar c)
{
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20);
}

int hexValue(uchar c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

const uchar *skipWhitespace(const uchar *p, const uchar *end)
{
    while (p != end && isWhitespace(*p))
        ++p;
    return p;
}

// An odd run of backslashes at the end: the last one escapes nothing, so it joins the next line.
bool endsInContinuation(const uchar *begin, const uchar *end)
{
    // A line ending in three backslashes counts 3, which is odd, so the line continues; two
    // backslashes are one escaped backslash and end the line.
    const uchar *p = end;
    while (p != begin && p[-1] == '\\')
        --p;
    return (end - p) % 2 == 1;
}

// Reads the escape whose backslash is at p, appends its character and moves p past it.
void unescape(const uchar *&p, const uchar *end, QString &out)
{
    ++p;
    // A backslash that is the very last byte adds nothing, so it vanishes from the key or value.
    if (p == end)
        return;
    const uchar c = *p++;
    switch (c) {
    case 't':
        out += QChar(u'\t');
        break;
    case 'n':
        out += QChar(u'\n');
        break;
    case 'r':
        out += QChar(u'\r');
        break;
    case 'u': {
        if (end - p < 4)
            return; // too short for a code: the "\u" is dropped and reading goes on
        char16_t code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hexValue(p[i]);
            // Enough bytes but not all hexadecimal: the whole load stops with FormatError.
            if (digit < 0)
                throw Properties::FormatError();
            code = char16_t(code * 16 + digit);
        }
        p += 4;
        out += QChar(code);
        break;
    }
    default:
        // Any other escaped byte stands for itself: a backslash before a colon, equals sign or
        // blank puts that character into a key instead of ending it.
        out += QChar(char16_t(c));
    }
}

std::pair<QString, QString> parseEntry(const QByteArray &line)
{
    const auto *p = reinterpret_cast<const uchar *>(line.constData());
    const uchar *const end = p + line.size();
    QString key;
    bool endedBySign = false;
    while (p != end) {
        const uchar c = *p;
        if (c == '\\') {
            unescape(p, end, key);
            continue;
        }
        // The first unescaped blank, ':' or '=' ends the key and is consumed; endedBySign records
        // whether that was already the separator.
        if (isWhitespace(c) || c == ':' || c == '=') {
            endedBySign = c == ':' || c == '=';
            ++p;
            break;
        }
        key += QChar(char16_t(c));
        ++p;
    }
    p = skipWhitespace(p, end);
    // After a blank, one ':' or '=' may still follow: "a = b" and "a b" both give key a and value
    // b. Only one sign is taken, so "a==b" gives the value "=b".
    if (!endedBySign && p != end && (*p == ':' || *p == '='))
        p = skipWhitespace(p + 1, end);
    QString value;
    value.reserve(end - p);
    while (p != end) {
        if (*p == '\\')
            unescape(p, end, value);
        else
            value += QChar(char16_t(*p++));
    }
    return { std::move(key), std::move(value) };
}

// Splits the input into lines at LF, CR or CR LF, reading it in chunks.
class LineReader
{
public:
    explicit LineReader(QIODevice &in) : in(in) { }

    // The next line without its end; false where the input holds no further line.
    bool next(QByteArray &line)
    {
        line.resize(0);
        bool started = false;
        for (;;) {
            // Out of input: a last line without an end still counts, but nothing left after the
            // final line end gives false.
            if (pos == chunk.size() && !fill())
                return started;
            // A CR ended the previous line; an LF right after it, even as the first byte of a new
            // chunk, belongs to that end and is dropped.
            if (skipLineFeed) {
                skipLineFeed = false;
                if (chunk.at(pos) == '\n') {
                    ++pos;
                    continue;
                }
            }
            const char *const begin = chunk.constData() + pos;
            const char *const end = chunk.constData() + chunk.size();
            const char *p = begin;
            while (p != end && *p != '\n' && *p != '\r')
                ++p;
            if (p != begin) {
                line.append(begin, p - begin);
                started = true;
            }
            // No line end in this chunk: keep the part and refill, so a line may span chunks.
            if (p == end) {
                pos = chunk.size();
                continue;
            }
            // A CR is remembered so that the next call can drop an LF that follows it.
            skipLineFeed = *p == '\r';
            pos = p + 1 - chunk.constData();
            return true;
        }
    }

private:
    bool fill()
    {
        if (ended)
            return false;
        chunk.resize(chunkSize);
        const qint64 count = in.read(chunk.data(), chunkSize);
        // A negative count is a device error and aborts load with the device's message.
        if (count < 0)
            throw Properties::IoError(in.errorString().toStdString());
        chunk.resize(count);
        pos = 0;
        // A read of 0 marks the end, and fill never reads the device again after it.
        ended = count == 0;
        return !ended;
    }

    static constexpr qsizetype chunkSize = 16 * 1024;
    QIODevice &in;
    QByteArray chunk;
    qsizetype pos = 0;
    bool skipLineFeed = false;
    bool ended = false;
};

void appendLatin1(QByteArray &out, QStringView text)
{
    for (const QChar c : text)
        out += c.unicode() > 0xFF ? '?' : char(c.unicode());
}

void appendTwoDigits(QString &out, int n)
{
    out += QChar(u'0' + n / 10 % 10);
    out += QChar(u'0' + n % 10);
}

// Zones that tzdata knows only by their offset are abbreviated like "+09" (and Qt's fixed-offset
// zones like "UTC+09:00"): those get the "GMT" form too.
bool isNumericAbbreviation(QStringView name)
{
    // "+09" and "UTC+09:00" match; "JST", and "GMT" with nothing after it, do not.
    if (name.startsWith(u"UTC") || name.startsWith(u"GMT"))
        name = name.mid(3);
    if (name.isEmpty() || (name[0] != u'+' && name[0] != u'-'))
        return false;
    for (const QChar c : name.mid(1)) {
        if ((c < u'0' || c > u'9') && c != u':')
            return false;
    }
    return true;
}

} // namespace

Properties::Properties()
{
    reset();
}

Properties::~Properties() = default;

// other is left with empty vectors and a zero threshold; setProperty resets such an object before
// its first new entry.
Properties::Properties(Properties &&other) noexcept
    : entries(std::move(other.entries)),
      buckets(std::move(other.buckets)),
      threshold(std::exchange(other.threshold, 0)),
      index(std::move(other.index))
{ }

Properties &Properties::operator=(Properties &&other) noexcept
{
    // With *this as other, the contents go into moved and swap straight back, so self-move keeps
    // them; otherwise the old contents leave with moved at return.
    Properties moved(std::move(other));
    std::swap(entries, moved.entries);
    std::swap(buckets, moved.buckets);
    std::swap(threshold, moved.threshold);
    index.swap(moved.index);
    return *this;
}

void Properties::reset()
{
    entries.clear();
    buckets.assign(initialBucketCount, none);
    threshold = thresholdFor(initialBucketCount);
    index.clear();
}

qint32 Properties::hashOf(QStringView key)
{
    quint32 h = 0;
    // Unsigned arithmetic wraps modulo 2^32 without undefined behaviour; "ab" gives 31 * 97 + 98 =
    // 3105.
    for (const QChar c : key)
        h = 31 * h + c.unicode();
    // Two's complement without relying on the implementation's narrowing.
    return h <= 0x7FFFFFFFu ? qint32(h) : qint32(qint64(h) - (qint64(1) << 32));
}

qsizetype Properties::bucketOf(qint32 hash, qsizetype bucketCount)
{
    const qint64 remainder = qint64(hash) % qint64(bucketCount);
    // The remainder has the sign of hash and is mirrored: hash -25 over 11 buckets gives -3, so
    // bucket 3.
    return qsizetype(remainder < 0 ? -remainder : remainder);
}

QString Properties::getProperty(const QString &key, const QString &defaultValue) const
{
    const auto found = index.constFind(key);
    return found == index.cend() ? defaultValue : entries[size_t(*found)].value;
}

void Properties::setProperty(const QString &key, const QString &value)
{
    if (buckets.empty()) // moved from
        reset();
    const auto found = index.constFind(key);
    // An existing key keeps its position and its place in the chain, so setting it again never
    // changes store's order.
    if (found != index.cend()) {
        entries[size_t(*found)].value = value;
        return;
    }
    const qint32 hash = hashOf(key);
    // The table grows before the bucket is chosen, so the entry is placed by the new count.
    if (size() + 1 > threshold)
        grow();
    const size_t bucket = size_t(bucketOf(hash, bucketCount()));
    const qsizetype added = size();
    // Linked at the head of its chain, so within a bucket later entries come first.
    entries.push_back(Entry { key, value, hash, buckets[bucket] });
    buckets[bucket] = added;
    index.insert(key, added);
}

void Properties::grow()
{
    const qsizetype newCount = bucketCount() * 2 + 1;
    std::vector<qsizetype> newBuckets(size_t(newCount), none);
    std::vector<qsizetype> tails(size_t(newCount), none);
    // Entries keep their positions, so index stays valid. Each entry is appended at the tail of
    // its new chain, with tails holding each chain's last entry, so a new chain lists entries in
    // the order this last-to-first walk meets them.
    for (auto b = buckets.rbegin(); b != buckets.rend(); ++b) {
        for (qsizetype e = *b; e != none;) {
            Entry &entry = entries[size_t(e)];
            const qsizetype following = entry.next;
            const size_t target = size_t(bucketOf(entry.hash, newCount));
            entry.next = none;
            if (tails[target] == none)
                newBuckets[target] = e;
            else
                entries[size_t(tails[target])].next = e;
            tails[target] = e;
            e = following;
        }
    }
    buckets = std::move(newBuckets);
    threshold = thresholdFor(newCount);
}

QStringList Properties::keys() const
{
    QStringList result;
    result.reserve(size());
    // The same walk as store: last bucket first, each chain from its head.
    for (auto b = buckets.rbegin(); b != buckets.rend(); ++b) {
        for (qsizetype e = *b; e != none; e = entries[size_t(e)].next)
            result += entries[size_t(e)].key;
    }
    return result;
}

void Properties::load(QIODevice &in)
{
    LineReader reader(in);
    QByteArray natural;
    QByteArray line;
    while (reader.next(natural)) {
        const auto *begin = reinterpret_cast<const uchar *>(natural.constData());
        const uchar *const end = begin + natural.size();
        const uchar *start = skipWhitespace(begin, end);
        // Blank lines and lines whose first non-blank is '#' or '!' are skipped, even when they
        // end in a backslash.
        if (start == end || *start == '#' || *start == '!')
            continue;
        line.resize(0);
        line.append(reinterpret_cast<const char *>(start), end - start);
        bool continues = endsInContinuation(start, end);
        // Each continuation drops its escaping backslash and appends the next line without its
        // leading blanks, so "a=b\" then "   c" gives "a=bc". A continued line is appended even if
        // it is blank or starts with '#'.
        while (continues) {
            line.chop(1);
            // Input ends mid-continuation: the lines joined so far are still parsed.
            if (!reader.next(natural))
                break;
            begin = reinterpret_cast<const uchar *>(natural.constData());
            const uchar *const nextEnd = begin + natural.size();
            start = skipWhitespace(begin, nextEnd);
            line.append(reinterpret_cast<const char *>(start), nextEnd - start);
            continues = endsInContinuation(start, nextEnd);
        }
        // A FormatError thrown here ends load; entries set before it stay in the table.
        const auto [key, value] = parseEntry(line);
        setProperty(key, value);
    }
}

QByteArray Properties::escaped(QStringView text, EscapeMode mode)
{
    QByteArray out;
    out.reserve(text.size());
    bool leading = true;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\t':
            out += "\\t";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\r':
            out += "\\r";
            break;
        case u' ':
            out += leading ? "\\ " : " ";
            continue; // a blank leaves the flag as it was
        case u'\\':
        case u'!':
        case u'#':
        case u':':
        case u'=':
            out += '\\';
            out += char(c);
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                static const char digits[] = "0123456789abcdef";
                out += "\\u";
                out += digits[(c >> 12) & 0xF];
                out += digits[(c >> 8) & 0xF];
                out += digits[(c >> 4) & 0xF];
                out += digits[c & 0xF];
            } else {
                out += char(c);
            }
        }
        leading = mode == EscapeMode::Key;
    }
    return out;
}

QString Properties::dateText(const QDateTime &moment)
{
    static const char16_t *const days[]
        = { u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat", u"Sun" };
    static const char16_t *const months[] = { u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec" };
    // An invalid moment gives an empty date, so the date line is just "#".
    if (!moment.isValid())
        return {};
    const QDate date = moment.date();
    const QTime time = moment.time();
    QString zone = moment.timeZoneAbbreviation();
    // With no name, or a numeric one, the zone is built from the offset: +34200 seconds gives
    // "GMT+09:30".
    if (zone.isEmpty() || isNumericAbbreviation(zone)) {
        const int offset = moment.offsetFromUtc();
        const int magnitude = offset < 0 ? -offset : offset;
        zone = offset < 0 ? QStringLiteral("GMT-") : QStringLiteral("GMT+");
        appendTwoDigits(zone, magnitude / 3600);
        zone += u':';
        appendTwoDigits(zone, magnitude / 60 % 60);
    }
    QString text;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the - 1.
    text += QStringView(days[date.dayOfWeek() - 1]);
    text += u' ';
    text += QStringView(months[date.month() - 1]);
    text += u' ';
    appendTwoDigits(text, date.day());
    text += u' ';
    appendTwoDigits(text, time.hour());
    text += u':';
    appendTwoDigits(text, time.minute());
    text += u':';
    appendTwoDigits(text, time.second());
    text += u' ';
    text += zone;
    text += u' ';
    text += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
    return text;
}

void Properties::store(QIODevice &out, const std::optional<QString> &comment) const
{
    store(out, comment, QDateTime::currentDateTime());
}

void Properties::store(QIODevice &out, const std::optional<QString> &comment,
                       const QDateTime &now) const
{
    QByteArray text;
    if (comment) {
        text += '#';
        appendLatin1(text, *comment);
        text += "\r\n";
    }
    text += '#';
    appendLatin1(text, dateText(now));
    text += "\r\n";
    for (auto b = buckets.rbegin(); b != buckets.rend(); ++b) {
        for (qsizetype e = *b; e != none; e = entries[size_t(e)].next) {
            const Entry &entry = entries[size_t(e)];
            text += escaped(entry.key, EscapeMode::Key);
            text += '=';
            text += escaped(entry.value, EscapeMode::Value);
            text += "\r\n";
        }
    }
    // A failed write is not reported: the output keeps what reached it.
    const char *data = text.constData();
    qint64 left = text.size();
    // Partial writes are continued until everything is written or a write returns 0 or less.
    while (left > 0) {
        const qint64 written = out.write(data, left);
        if (written <= 0)
            break;
        data += written;
        left -= written;
    }
    if (auto *file = qobject_cast<QFileDevice *>(&out))
        file->flush();
}
