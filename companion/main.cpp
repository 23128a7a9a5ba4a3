/*
 * Runs the program through Vespalia::main and passes on its exit status.
 */
#include "Vespalia.h"

int main(int argc, char **argv)
{
    return Vespalia::main(argc, argv);
}
