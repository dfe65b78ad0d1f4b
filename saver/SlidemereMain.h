#pragma once
#include "saverbase/Saverlib.h"
#include <string>

class QWidget;
class TSMPictureList;
class TSMRegistry;

// The main forms of the two modes that run the message loop, not yet shown, on the program's display
// settings and picture list; null when the mode has no form to show.
QWidget* CreateConfigForm(TSMRegistry& settings, TSMPictureList& pictures);
QWidget* CreateSaverForm(TSMRegistry& settings, TSMPictureList& pictures);

// Performs what the mode asks, with the program's display settings and picture list; true when the message
// loop is to run.
bool CreateModeForm(SaverMode mode, TSMRegistry& settings, TSMPictureList& pictures);

// The lock that keeps a second copy of the mode from starting; empty when the mode takes none.
std::string MutexNameFor(SaverMode mode);

// The program: reads the mode, keeps a second copy out, runs the mode on a display settings record and a
// picture list of its own. Always returns 0.
int RunSlidemere(int argc, char** argv);
