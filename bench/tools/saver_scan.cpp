// Scans one picture folder the way the slide show's set-up does, as a process of its own, so that a
// measurement of the whole process takes in its start-up as well: an application object (the scan keeps
// its events flowing), the file masks built once, the folder scanned through the picture list, which keeps
// the groups that have pictures. Prints the number of groups and pictures, then ends without taking the
// groups apart: the slide show keeps them for as long as it runs.
//
// saver_scan [--subfolder-groups] [--sound-folder DIR] [--music-folder DIR] FOLDER
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QCoreApplication>

#include "piclib/SMLPicList.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: saver_scan [--subfolder-groups] [--sound-folder DIR] [--music-folder DIR] FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool subfolderGroups = false;
    std::string soundFolder, musicFolder, folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--subfolder-groups") == 0)
            subfolderGroups = true;
        else if (std::strcmp(argv[i], "--sound-folder") == 0 && i + 1 < argc)
            soundFolder = argv[++i];
        else if (std::strcmp(argv[i], "--music-folder") == 0 && i + 1 < argc)
            musicFolder = argv[++i];
        else if (folder.empty() && argv[i][0] != '-')
            folder = argv[i];
        else
            return Usage();
    }
    if (folder.empty())
        return Usage();
    QCoreApplication app(argc, argv);

    // The configuration the slide show loads would name the folder; here it is given.
    TSMPictureList pictureList;
    TSMPicFolder& picFolder = pictureList.AppendPicFolder(folder);
    picFolder.SetSubdirGroups(subfolderGroups);
    picFolder.SetSoundFolder(soundFolder);
    picFolder.SetMusicFolder(musicFolder);

    const TSMFileMasks masks = BuildFileMasks();
    const unsigned folders = pictureList.PicFolderCount();
    for (unsigned i = 0; i < folders; ++i)
        if (pictureList.GetPicFolder(i).IsOn())
            pictureList.AddFolderGroups(i, masks);

    std::size_t pictures = 0;
    for (unsigned i = 0; i < pictureList.GroupCount(); ++i)
        pictures += pictureList.GetGroup(i).Count(ltPictures);
    std::printf("%u groups, %zu pictures\n", pictureList.GroupCount(), pictures);
    std::fflush(stdout);
    std::_Exit(0); // the system takes back the memory
}
