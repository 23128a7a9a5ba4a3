/*
 * Declares the settings table with typed getters and setters over Properties; each getter takes
 * the value to answer with when the key gives none.
 */
#pragma once

#include "Properties.h"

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
};
