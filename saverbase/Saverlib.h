#pragma once
#include <QStringList>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <stdexcept>

// The screen-saver protocol: mode and parent window from the command line, the password change, the
// preview in a window of another program, and the platform family.

enum class SaverMode : std::uint8_t { None = 0, Configure = 2, ChangePassword = 3, Preview = 4, Run = 5 };

// The class library's integer conversion error, raised for a window number that is not a number.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments after the program name; until set, those of the application object are used.
void SetSaverArguments(const QStringList& arguments);

// Pure forms of the two command-line readers, for any argument list.
SaverMode ParseSaverMode(const QStringList& arguments);
WId ParseParentWindow(const QStringList& arguments, const std::function<bool(WId)>& windowExists);
// A window number in decimal (or 0x hexadecimal); raises ConvertError for anything else.
WId WindowNumberFromText(const QString& text);

SaverMode GetSaverMode();
WId GetParentWindow();
void ChangePassword();
// Shows the bitmap resource stretched over a child of the parent window until that window goes away.
// Returns at once when the parent window is 0, does not exist or cannot be reached (not on X11).
// With passInput the child takes no mouse or keyboard input: it goes to the window showing the preview.
void RunPreview(WId parentWindow, int bitmapResource, bool passInput = false);

enum class Platform : std::uint8_t { Other = 1, NT = 2 };
Platform GetPlatform();
