#pragma once

namespace platform {

// What every program of the suite does around its own work, from the first line of main to the last:
// requests to end count from the very start, the test step gate sees "start" and "end", and writing past
// the file-size limit is reported as an error instead of ending the process.
int RunProgram(int argc, char** argv, int (*run)(int, char**));

} // namespace platform
