#pragma once

namespace platform {

// The named steps of a program's way from its first line to its last ("start", "display", "form",
// "scan", "show started", "transition", "closing", "converting", "end"), where a test can hold it to act
// at exactly that point, for instance to send it a signal. The environment variable SLIDEMERE_STEP_GATE
// names a socket descriptor the program inherited: at each step the step's name goes there as one line,
// and the program goes on when one byte comes back, or at once for good when the other end is gone.
// Without the variable a step does nothing.
void PassStep(const char* name);

} // namespace platform
