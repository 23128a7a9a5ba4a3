#pragma once

#include <QString>

#include <stdexcept>

// A picture file that is missing or cannot be decoded.
class PictureError : public std::runtime_error
{
public:
    PictureError(const QString &file, const QString &reason)
        : std::runtime_error(QStringLiteral("cannot load \"%1\": %2").arg(file, reason).toStdString())
    {
    }
};
