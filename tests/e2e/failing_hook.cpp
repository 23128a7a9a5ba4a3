// The program with a debug hook that throws at its first use, the first line sent: an error
// that escapes a handler inside the event loop. Linked before the companion library, this
// definition stands in for the hook's own in companion/Debugger.cpp, whose object the linker
// then never takes. That holds while that file defines nothing else the program uses: the
// note there says so.
#include "Debugger.h"

#include <stdexcept>

const QString &Debugger::dateFormat()
{
    throw std::runtime_error("the debug hook failed");
}
