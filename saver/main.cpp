#include "saver/SlidemereMain.h"
#include "platform/AtomicFile.h"

int main(int argc, char** argv)
{
    platform::ReportFileSizeLimitAsError();
    return RunSlidemere(argc, argv);
}
