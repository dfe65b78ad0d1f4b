#include "saver/SlidemereMain.h"

int main(int argc, char** argv)
{
    return RunSlidemere(argc, argv);
}
