// Loads the picture list as the slide show does at its start, from FOLDER/Slidemere/Slidemere.xml, one load
// per process, so that a whole-process memory account sees exactly one load. Prints what came of it.
//
// load_config FOLDER
#include <cstdio>
#include <string>

#include "piclib/SMLPicList.h"
#include "platform/EventLog.h"

namespace {

// A file that cannot be read is reported to the event log: a measurement writes nothing to the system's.
class DiscardedEvents : public platform::EventLogSink {
public:
    void write(const platform::EventLogEntry&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_config FOLDER\n");
        return 2;
    }
    DiscardedEvents events;
    platform::SetEventLogSink(&events);
    const std::string folder = argv[1];
    TSMPictureList list;
    list.Load(folder, folder + "/common", folder + "/Pictures");
    std::printf("%s, %u groups\n", list.IsLoaded() ? "loaded" : "fell back to the defaults", list.GroupCount());
    platform::SetEventLogSink(nullptr);
    return 0;
}
