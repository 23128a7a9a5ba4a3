// This file defines dateFormat and nothing else. tests/e2e/failing_hook.cpp defines it too
// and is linked ahead of the companion library, so that the linker never takes this file's
// object: anything else defined here and used by the program would pull it in and clash
// with the stand-in. Give another function of Debugger a file of its own, or the header.
#include "Debugger.h"

const QString &Debugger::dateFormat()
{
    static const QString sdf = QStringLiteral("yyyy/MM/dd HH:mm:ss:zzz");
    return sdf;
}
