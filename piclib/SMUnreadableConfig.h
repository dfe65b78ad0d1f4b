#pragma once
#include <string>

// A configuration file or settings file that a load found but could not read.
struct TSMUnreadableConfig {
    std::string path;      // the file, as the load named it; empty when there is none
    std::string reason;    // why it could not be read
    std::string keptAs;    // the name the next save moves it to before writing its own file; empty when that
                           // save writes another file and leaves this one as it is
    std::string saveTo;    // the file the next save writes
    std::string shownFrom; // the file whose contents are shown instead; empty when they are the defaults
};
