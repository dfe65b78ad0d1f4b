#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Operating-system family: the 9x family asks for the screen-saver password in the saver itself.
enum class PlatformFamily : std::uint8_t { Other = 1, NT = 2 };
PlatformFamily GetPlatformFamily();           // NT on Linux unless a test switched it
void SetPlatformFamilyForTesting(PlatformFamily family);

// The 9x family's password check. On Linux there is none: the saver then closes without a password.
class PasswordVerifier {
public:
    virtual ~PasswordVerifier() = default;
    // Shows the check for the given native window; true when the password was accepted.
    virtual bool Verify(std::uintptr_t window) = 0;
};
// The installed verifier, or null when the system has no password check.
PasswordVerifier* GetPasswordVerifier();
void SetPasswordVerifier(PasswordVerifier* verifier);

// The system's password-change entry; false (nothing done) on Linux, where it does not exist.
bool ChangePassword(std::uintptr_t parentWindow);

// Tells the system whether a screen saver runs; returns the previous state. No effect on Linux.
bool SetScreenSaverRunning(bool running);

// "Password Delay" (seconds) and "Mouse Threshold" (pixels) from the registry store's key
// "Software\Microsoft\Windows\CurrentVersion\Screen Savers"; missing or malformed values read as 0.
struct ScreenSaverSettings {
    int passwordDelay = 0;
    int mouseThreshold = 0;
};
ScreenSaverSettings ReadScreenSaverSettings();

// Makes the bitmap file the desktop wallpaper through the desktop's own setting, started with an
// argument list and never through a shell. Raises std::runtime_error when it cannot be set.
void SetDesktopWallpaper(const std::string& bitmapPath);

} // namespace platform
