#include "Vespalia.h"

#include <cstdio>

int Vespalia::main(int, char **)
{
    std::fputs("vespalia: the companion is not built yet\n", stderr);
    return 1;
}
