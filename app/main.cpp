// Zentavo: shows what a GeldKarte holds.

#include "app/ProgramEntry.h"

int main(int argc, char** argv)
{
    return zentavo::ui::runProgram(argc, argv);
}
