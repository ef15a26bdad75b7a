// Zentavo: shows what a GeldKarte holds.

#include "ui/ProgramEntry.h"

int main(int argc, char** argv)
{
    return zentavo::ui::runProgram(argc, argv);
}
