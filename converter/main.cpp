#include "converter/RavelinMain.h"

int main(int argc, char** argv)
{
    return RunRavelin(argc, argv);
}
