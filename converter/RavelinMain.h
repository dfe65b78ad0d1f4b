#pragma once

// The converter program: shows its dialog when a legacy configuration waits to be converted, and ends at
// once when there is nothing to do. Without a display to show the dialog on it says so on standard error
// and converts nothing. The exit code is always 0.
int RunRavelin(int argc, char** argv);
