/*
 * Text access passes straight to Properties' getProperty and setProperty, while the typed
 * accessors consult no table.
 */
#include "MyProperties.h"

// Placeholder until the table lands.
QString MyProperties::get(const QString &key, const QString &defaultValue) const
{
    return getProperty(key, defaultValue);
}
// Whatever the key, these return the caller's default, and the typed puts below keep nothing.
bool MyProperties::getBoolean(const QString &, bool defaultValue) const { return defaultValue; }
int MyProperties::getInt(const QString &, int defaultValue) const { return defaultValue; }
void MyProperties::put(const QString &key, const QString &value) { setProperty(key, value); }
void MyProperties::putBoolean(const QString &, bool) { }
void MyProperties::putInt(const QString &, int) { }
