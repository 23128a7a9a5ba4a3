/*
 * Gives the character her answers: kiduku compares the user's whole line with three fixed texts,
 * picks a face and a reply, and passes both to talk. talk asks the mediator to show the face, then
 * hands the mediator the reply together with this object.
 */
#include "Tirune.h"

#include "Mediator.h"
#include "PictureError.h"

#include <cstdio>

const QString Tirune::FACE_SU = QStringLiteral("0000");
const QString Tirune::FACE_TERE = QStringLiteral("0001");
const QString Tirune::FACE_ODOROKI = QStringLiteral("0002");
const QString Tirune::FACE_FUAN = QStringLiteral("0003");
const QString Tirune::FACE_OCHIKOMI = QStringLiteral("0004");
const QString Tirune::FACE_HOHOEMI = QStringLiteral("0005");
const QString Tirune::FACE_ME_TOZI = QStringLiteral("0006");
const QString Tirune::FACE_IKARI = QStringLiteral("0007");
const QString Tirune::FACE_REISYO = QStringLiteral("0008");
const QString Tirune::FACE_TERE_IKARI = QStringLiteral("0009");

void Tirune::talk(const QString &face, const QString &text)
{
    // A face that cannot be shown must not cost the user her answer, nor end the program.
    try {
        mediator->setTiruneFace(face);
    } catch (const PictureError &error) {
        std::fprintf(stderr, "vespalia: %s\n", error.what());
    }
    // Reached whether or not the face could be shown, so every reply is passed on.
    mediator->talk(text, this);
}

void Tirune::kiduku(const QString &text)
{
    // Whole-string match: any extra character, even a blank, sends the line to the default reply.
    if (text == QStringLiteral("やあ")) {
        talk(FACE_HOHOEMI, QStringLiteral("こんにちは、おにーちゃん。"));
    } else if (text == QStringLiteral("おい")) {
        talk(FACE_IKARI, QStringLiteral("なによー。"));
    } else if (text == QStringLiteral("ばいばい")) {
        talk(FACE_HOHOEMI, QStringLiteral("ばいばーい！"));
        // Asked for only after the farewell has been handed to the mediator.
        mediator->exit();
    } else {
        talk(FACE_SU, QStringLiteral("きづいたよー"));
    }
}
