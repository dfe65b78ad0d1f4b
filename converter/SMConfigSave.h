#pragma once
#include <string>

#include "piclib/SMLPicList.h"

// Writes the list's groups and picture folders to folder/Slidemere/Slidemere.xml, making the folder
// "Slidemere" when missing, in the bytes the picture library writes. A file already there is replaced
// only by a complete new one. XSMCannotCreateFolder, XSMCannotSaveFile.
void SaveToFolder(TSMPictureList& list, const std::string& folder);

// The file SaveToFolder writes for folder.
std::string ConfigFileInFolder(const std::string& folder);
