#include "converter/SMConfigSave.h"

#include <filesystem>

#include "morsk/xmlparser.h"
#include "piclib/SMLConfigFile.h"
#include "piclib/SMLXml.h"
#include "platform/ShellFolders.h"

namespace {

morsk::XMLTree BuildConfigTree(TSMPictureList& list)
{
    morsk::XMLTree tree;
    const auto root = tree.root();
    root->setName("config");
    if (list.GroupCount() != 0) {
        morsk::XMLTag& groups = smxml::AddChild(*root, "groups");
        for (unsigned i = 0; i < list.GroupCount(); ++i)
            list.GetGroup(i).WriteXML(smxml::AddChild(groups, "group"));
    }
    if (list.PicFolderCount() != 0) {
        morsk::XMLTag& folders = smxml::AddChild(*root, "picfolders");
        for (unsigned i = 0; i < list.PicFolderCount(); ++i)
            list.GetPicFolder(i).WriteXML(smxml::AddChild(folders, "picfolder"));
    }
    return tree;
}

} // namespace

std::string ConfigFileInFolder(const std::string& folder)
{
    return platform::JoinPath(platform::JoinPath(folder, SMConfigFolderName), SMConfigFileName);
}

void SaveToFolder(TSMPictureList& list, const std::string& folder)
{
    const std::string configFolder = platform::JoinPath(folder, SMConfigFolderName);
    std::error_code error;
    std::filesystem::create_directories(configFolder, error);
    if (error || !std::filesystem::is_directory(configFolder, error))
        throw XSMCannotCreateFolder();

    morsk::XMLTree tree = BuildConfigTree(list);
    const bool saved = smconfig::ReplaceFile(ConfigFileInFolder(folder), [&](const std::string& temporaryPath) {
        morsk::xml_ofstream out;
        out.open(temporaryPath);
        if (!out)
            return false;
        out << tree;
        out.close();
        return static_cast<bool>(out);
    });
    if (!saved)
        throw XSMCannotSaveFile();
}
