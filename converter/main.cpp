#include "converter/RavelinMain.h"
#include "platform/AtomicFile.h"

int main(int argc, char** argv)
{
    platform::ReportFileSizeLimitAsError();
    return RunRavelin(argc, argv);
}
