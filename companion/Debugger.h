#pragma once

#include <QString>

class QTextStream;

// A debug hook that is switched off: it writes nothing, anywhere.
class Debugger
{
public:
    template<class T>
    static void debug(const T &)
    {
        dateFormat();
    }

private:
    [[maybe_unused]] static constexpr bool isDebug = false;
    [[maybe_unused]] static constexpr bool writeFile = false;
    // Made at the first call of the hook: its one effect. Defined alone in Debugger.cpp, which
    // the end-to-end test of a failing handler replaces at link time (see there).
    static const QString &dateFormat();
    [[maybe_unused]] static inline QTextStream *fw = nullptr;
};
