#pragma once

#include "Person.h"

// The user, who speaks only through the input line.
class Onichan : public Person
{
public:
    using Person::Person;
    QString toString() const override { return name; }
    void talk(const QString &, const QString &) override { }
};
