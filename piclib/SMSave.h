#pragma once
#include <stdexcept>

class TSMPictureList;
class TSMRegistry;

// A save of the settings dialog that did not happen; the text names the file and the reason.
class TSMSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the display settings to the registry and the picture list to the configuration file, as OK in the
// settings dialog does, so that no setting is lost on the way. The registry goes first: the configuration
// file is written without "global_options", so the values that lived only there are in the registry before
// the file drops them. When the file then cannot be written, the registry is put back as it was, and both
// stores are as before. Raises TSMSaveError.
void SaveSettingsAndPictures(TSMRegistry& settings, TSMPictureList& pictures);
