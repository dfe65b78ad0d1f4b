#include "converter/SMConfigSave.h"

#include "piclib/SMLPicList.h"
#include "platform/ShellFolders.h"

std::string ConfigFileInFolder(const std::string& folder)
{
    return platform::JoinPath(platform::JoinPath(folder, SMConfigFolderName), SMConfigFileName);
}
