#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <stdexcept>
#include <vector>

class QDateTime;
class QIODevice;

// A hash table from key text to value text that reads and writes the properties text format.
// The file order follows from the buckets and chains, so those are kept exactly; a separate
// index only speeds up finding a key, so that keys sharing a hash cannot make loading quadratic.
class Properties
{
public:
    // A "\u" escape followed by something other than four hexadecimal digits.
    class FormatError : public std::runtime_error
    {
    public:
        FormatError() : std::runtime_error("malformed \\uxxxx encoding") { }
    };
    // The input failed while it was being read.
    class IoError : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    enum class EscapeMode { Key, Value };

    Properties();
    virtual ~Properties();
    Properties(Properties &&) noexcept;
    Properties &operator=(Properties &&) noexcept;

    QString getProperty(const QString &key, const QString &defaultValue) const;
    void setProperty(const QString &key, const QString &value);
    void load(QIODevice &in);
    void store(QIODevice &out, const std::optional<QString> &comment) const;
    // As above, with the moment of the date line given; the moment carries its own zone.
    void store(QIODevice &out, const std::optional<QString> &comment, const QDateTime &now) const;
    // The keys in the order store writes them.
    QStringList keys() const;
    qsizetype size() const { return qsizetype(entries.size()); }
    qsizetype bucketCount() const { return qsizetype(buckets.size()); }

    // 31 * h + c over the UTF-16 code units, wrapping as a signed 32-bit integer.
    static qint32 hashOf(QStringView key);
    // The absolute value of the truncating remainder.
    static qsizetype bucketOf(qint32 hash, qsizetype bucketCount);
    // The text of an entry line's key or value: pure ASCII.
    static QByteArray escaped(QStringView text, EscapeMode mode);
    // The date line without its "#", in the zone that `moment` carries.
    static QString dateText(const QDateTime &moment);

private:
    struct Entry
    {
        QString key;
        QString value;
        qint32 hash;
        qsizetype next; // the next entry of the chain, or none
    };
    static constexpr qsizetype none = -1;

    void reset();
    void grow();

    std::vector<Entry> entries; // never shrinks, so positions stay valid as links
    std::vector<qsizetype> buckets; // the first entry of each chain, or none
    qsizetype threshold = 0;
    QHash<QString, qsizetype> index;
};
