#pragma once

#include <QString>

class Mediator;

// A speaker of the conversation.
class Person
{
public:
    Person(Mediator *mediator, const QString &name) : mediator(mediator), name(name) { }
    virtual ~Person() = default;
    Person(const Person &) = delete;
    Person &operator=(const Person &) = delete;

    virtual QString toString() const = 0;
    virtual void talk(const QString &face, const QString &text) = 0;

protected:
    Mediator *const mediator;

public:
    // Read by the controller when it heads a line of the talk log.
    const QString name;
};
