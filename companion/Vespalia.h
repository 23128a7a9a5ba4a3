#pragma once

// The program's entry point; no object of it is ever made.
class Vespalia
{
public:
    Vespalia() = delete;
    // The arguments are ignored: the program takes no options, Qt's included.
    static int main(int argc, char **argv);
};
