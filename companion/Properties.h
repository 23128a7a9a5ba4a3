#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QIODevice;

// A hash table from key text to value text that reads and writes the properties text format.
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

    Properties();
    virtual ~Properties();
    Properties(Properties &&) noexcept;
    Properties &operator=(Properties &&) noexcept;

    QString getProperty(const QString &key, const QString &defaultValue) const;
    void setProperty(const QString &key, const QString &value);
    void load(QIODevice &in);
    void store(QIODevice &out, const std::optional<QString> &comment) const;
    // The keys in the order store writes them.
    QStringList keys() const;
};
