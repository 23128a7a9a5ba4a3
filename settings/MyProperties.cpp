/*
 * Adds typed access to Properties. Booleans are stored as the text true or false and ints in
 * decimal, and each typed read passes its default through the same look-up as text.
 */
#include "MyProperties.h"

namespace {

QString booleanText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

QString MyProperties::get(const QString &key, const QString &defaultValue) const
{
    return getProperty(key, defaultValue);
}

// The defaults go through the look-up as text, so a missing key always gives the default itself.
bool MyProperties::getBoolean(const QString &key, bool defaultValue) const
{
    // Only the exact text "true" reads as true; "TRUE", "1" or "yes" read as false, not as the
    // default.
    return get(key, booleanText(defaultValue)) == u"true";
}

int MyProperties::getInt(const QString &key, int defaultValue) const
{
    // A stored value that parseInt rejects, such as "12a" or "2147483648", falls back to
    // defaultValue.
    return parseInt(get(key, QString::number(defaultValue))).value_or(defaultValue);
}

void MyProperties::put(const QString &key, const QString &value)
{
    setProperty(key, value);
}

void MyProperties::putBoolean(const QString &key, bool value)
{
    put(key, booleanText(value));
}

void MyProperties::putInt(const QString &key, int value)
{
    put(key, QString::number(value));
}

std::optional<int> MyProperties::parseInt(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    if (negative)
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    // The limit of 2^31 for a negative number lets -2147483648 through. The check after each digit
    // keeps magnitude at most 2^31 * 10 + 9, far inside qint64.
    const qint64 limit = negative ? qint64(1) << 31 : (qint64(1) << 31) - 1;
    qint64 magnitude = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return int(negative ? -magnitude : magnitude);
}
