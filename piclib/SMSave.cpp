/*
 * Saves the display settings to the registry while keeping an undo, then saves the picture list.
 * If the list's save fails, the undo puts the registry back, and one TSMSaveError carries the
 * reasons.
 */
#include "piclib/SMSave.h"

#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/Registry.h"

void SaveSettingsAndPictures(TSMRegistry& settings, TSMPictureList& pictures)
{
    platform::RegistryUndo undo;
    try {
        undo = settings.Save();
    } catch (const platform::RegistryError& error) {
        throw TSMSaveError(std::string("The display settings could not be saved: ") + error.what());
    }
    try {
        pictures.Save();
    } catch (...) {
        // When no failure text was recorded, the message names the configuration file's path
        // instead.
        std::string message = "The configuration file could not be saved: "
            + (pictures.SaveFailure().empty() ? pictures.ConfigPath() : pictures.SaveFailure());
        try {
            undo.Apply();
        } catch (const platform::RegistryError& error) {
            message += "\nThe display settings already saved to the registry could not be put back: ";
            message += error.what();
        }
        throw TSMSaveError(message);
    }
}
