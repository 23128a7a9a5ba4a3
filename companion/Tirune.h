#pragma once

#include "Person.h"

// The character: she notices every line of the user and answers with a face and a reply.
class Tirune : public Person
{
public:
    static const QString FACE_SU;
    static const QString FACE_TERE;
    static const QString FACE_ODOROKI;
    static const QString FACE_FUAN;
    static const QString FACE_OCHIKOMI;
    static const QString FACE_HOHOEMI;
    static const QString FACE_ME_TOZI;
    static const QString FACE_IKARI;
    static const QString FACE_REISYO;
    static const QString FACE_TERE_IKARI;

    using Person::Person;

    QString toString() const override { return name; }
    void talk(const QString &face, const QString &text) override;
    virtual void kiduku(const QString &text);

private:
    // Her spirits, sleepiness, fondness, frankness and kept promises: nothing reads them yet.
    [[maybe_unused]] double tension = 0;
    [[maybe_unused]] double nemumi = 0;
    [[maybe_unused]] double koukando = 0;
    [[maybe_unused]] double sunaosa = 0;
    [[maybe_unused]] double yakusokuMamoruPercentage = 0;
};
