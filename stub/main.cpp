#include "stub/OstrelMain.h"
#include "platform/AtomicFile.h"

int main(int argc, char** argv)
{
    platform::ReportFileSizeLimitAsError();
    return ostrel::RunOstrel(argc, argv);
}
