#include "Debugger.h"

const QString &Debugger::dateFormat()
{
    static const QString sdf = QStringLiteral("yyyy/MM/dd HH:mm:ss:zzz");
    return sdf;
}
