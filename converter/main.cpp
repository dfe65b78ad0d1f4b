#include "converter/RavelinMain.h"
#include "platform/AtomicFile.h"
#include "platform/StepGate.h"
#include "platform/TerminationSignals.h"

int main(int argc, char** argv)
{
    // Before anything else, so that no request to end comes too early to count.
    platform::EndOnTerminationSignals();
    platform::PassStep("start");
    platform::ReportFileSizeLimitAsError();
    const int exitCode = RunRavelin(argc, argv);
    platform::PassStep("end");
    return exitCode;
}
