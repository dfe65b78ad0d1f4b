#include "platform/ProgramMain.h"

#include "platform/AtomicFile.h"
#include "platform/StepGate.h"
#include "platform/TerminationSignals.h"

namespace platform {

int RunProgram(int argc, char** argv, int (*run)(int, char**))
{
    // Before anything else, so that no request to end comes too early to count.
    EndOnTerminationSignals();
    PassStep("start");
    ReportFileSizeLimitAsError();
    const int exitCode = run(argc, argv);
    PassStep("end");
    return exitCode;
}

} // namespace platform
