#pragma once
#include <functional>

class QWidget;

// What the programs' entry points share: making the application object that fits the display, and running
// a mode's main form until it closes.

// Whether the environment names a display at all; no connection is made to find out.
bool DisplayNamed();
// Raises std::runtime_error when the program runs without widgets (no display).
void RequireWidgets();
// Shows the form as the main form: the program ends when it is closed. False for a null form.
bool ShowMainForm(QWidget* form);
// Makes the application object (with widgets when a display can be reached) and runs createModeForm,
// then the event loop when it asks for one; errors are shown in the exception box.
void RunWithApplication(int argc, char** argv, const std::function<bool()>& createModeForm);
