#pragma once
#include "saverbase/Saverlib.h"

class QWidget;

namespace ostrel {

// Performs what the mode asks; true when the message loop is to run.
bool CreateModeForm(SaverMode mode);

// The program: reads the mode and runs it; several copies may run at once. Always returns 0.
int RunOstrel(int argc, char** argv);

} // namespace ostrel
