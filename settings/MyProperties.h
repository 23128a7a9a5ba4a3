#pragma once

#include "Properties.h"

#include <QStringView>

#include <optional>

// The settings table, with typed access.
class MyProperties : public Properties
{
public:
    QString get(const QString &key, const QString &defaultValue) const;
    bool getBoolean(const QString &key, bool defaultValue) const;
    int getInt(const QString &key, int defaultValue) const;
    void put(const QString &key, const QString &value);
    void putBoolean(const QString &key, bool value);
    void putInt(const QString &key, int value);

    // An optional "-" and one or more of 0-9 within the signed 32-bit range; nothing else.
    static std::optional<int> parseInt(QStringView text);
};
