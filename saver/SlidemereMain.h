#pragma once
#include "saverbase/Saverlib.h"
#include <string>

class QWidget;

// Makes the process-wide picture list exist (empty) before any form needs it.
void PreparePictureList();

// The main forms of the two modes that run the message loop, not yet shown; null when the mode has
// no form to show.
QWidget* CreateConfigForm();
QWidget* CreateSaverForm();

// Performs what the mode asks; true when the message loop is to run.
bool CreateModeForm(SaverMode mode);

// The lock that keeps a second copy of the mode from starting; empty when the mode takes none.
std::string MutexNameFor(SaverMode mode);

// The program: reads the mode, keeps a second copy out, runs the mode. Always returns 0.
int RunSlidemere(int argc, char** argv);
