/*
 * Holds no entries: lookups answer with their default, setting and storing leave everything as it
 * is, and keys is empty.
 */
#include "Properties.h"

// Placeholder until the table lands.
Properties::Properties() = default;
Properties::~Properties() = default;
Properties::Properties(Properties &&) noexcept = default;
Properties &Properties::operator=(Properties &&) noexcept = default;
QString Properties::getProperty(const QString &, const QString &defaultValue) const
{
    return defaultValue;
}
void Properties::setProperty(const QString &, const QString &) { }
// Reads nothing from the device, so no FormatError or IoError comes from it.
void Properties::load(QIODevice &) { }
void Properties::store(QIODevice &, const std::optional<QString> &) const { }
QStringList Properties::keys() const { return {}; }
