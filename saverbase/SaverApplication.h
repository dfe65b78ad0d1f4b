#pragma once
#include <functional>

class QWidget;

// What the programs' entry points share: finding out whether a display can be reached, making the
// application object that fits, and running a mode's main form until it closes.

// The toolkit aborts when it cannot reach its display, so that is found out before it starts.
bool DisplayAvailable();
// Raises std::runtime_error when the program runs without widgets (no display).
void RequireWidgets();
// Shows the form as the main form: the program ends when it is closed. False for a null form.
bool ShowMainForm(QWidget* form);
// Makes the application object (with widgets when a display can be reached) and runs createModeForm,
// then the event loop when it asks for one; errors are shown in the exception box.
void RunWithApplication(int argc, char** argv, const std::function<bool()>& createModeForm);
