// Writes a folder tree for measuring the picture-folder scan by hand.
//
// make_scan_tree wide|deep|links[=N] FOLDER
//   wide      60,000 files in 600 folders, a quarter with names that are not ASCII
//   deep      201,600 files in 72 chains of folders 28 levels deep, named the same way
//   links=N   N sibling folders with two pictures each, each linking to all the others (N = 10 by default)
// FOLDER must not exist yet.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "../ScanTrees.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_scan_tree wide|deep|links[=N] FOLDER\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::filesystem::path root = argv[2];
    if (std::filesystem::exists(root)) {
        std::fprintf(stderr, "make_scan_tree: %s exists already\n", argv[2]);
        return 2;
    }
    try {
        if (kind == "wide")
            scantrees::MakeWideTree(root);
        else if (kind == "deep")
            scantrees::MakeDeepTree(root);
        else if (kind == "links" || kind.rfind("links=", 0) == 0)
            scantrees::MakeSiblingLinks(root, kind == "links" ? 10 : std::atoi(kind.c_str() + 6));
        else {
            std::fprintf(stderr, "make_scan_tree: unknown tree %s\n", argv[1]);
            return 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_scan_tree: %s\n", error.what());
        return 1;
    }
    return 0;
}
