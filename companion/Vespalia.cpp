#include "Vespalia.h"

#include "Mediator.h"

#include <cstdio>
#include <exception>

int Vespalia::main(int, char **)
{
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
