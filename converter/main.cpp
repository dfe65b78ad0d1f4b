#include "converter/RavelinMain.h"
#include "platform/ProgramMain.h"

int main(int argc, char** argv)
{
    return platform::RunProgram(argc, argv, RunRavelin);
}
