#include "piclib/SMLEventLog.h"

#include <string>

#include "platform/EventLog.h"
#include "platform/Registry.h"

bool RegisterEventLogSource(const char* sourceName, const char* messageFile, std::uint32_t categoryCount)
{
    try {
        const std::string key = std::string("SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\")
            + (sourceName ? sourceName : "");
        const std::string file = messageFile ? messageFile : "";
        platform::Registry registry(platform::RootKey::LocalMachine);
        if (!registry.OpenKey(key, true))
            return false;
        registry.WriteExpandString("EventMessageFile", file);
        registry.WriteInteger("TypesSupported", 7); // error, warning and information
        registry.WriteExpandString("CategoryMessageFile", file);
        registry.WriteInteger("CategoryCount", static_cast<int>(categoryCount));
        registry.CloseKey();
        return true;
    } catch (...) {
        return false;
    }
}

void ReportErrorEvent(const char* sourceName, std::uint32_t eventId, std::uint16_t category, const char* text)
{
    try {
        platform::EventSource source(sourceName ? sourceName : "");
        if (!source.IsOpen())
            return;
        source.ReportError(eventId, category, text ? text : "");
    } catch (...) {
        // the event log is a report, never a reason to stop
    }
}
