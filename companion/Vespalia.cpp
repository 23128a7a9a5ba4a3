#include "Vespalia.h"

#include "Mediator.h"

#include <csignal>
#include <cstdio>
#include <exception>

int Vespalia::main(int, char **)
{
    // A report to an error stream that nobody reads any more (a logger that exited, a pipe
    // into head) must fail quietly, not end the run. The X connection sees EPIPE as a broken
    // connection either way.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Mediator mediator;
        mediator.init();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "vespalia: %s\n", error.what());
        return 1;
    } catch (...) {
        std::fputs("vespalia: unknown error\n", stderr);
        return 1;
    }
    return 0;
}
