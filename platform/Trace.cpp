#include "platform/Trace.h"

Q_LOGGING_CATEGORY(slidemereTrace, "slidemere.trace")

namespace platform {

void Trace(const char* line)
{
    qCDebug(slidemereTrace, "%s", line ? line : "");
}

} // namespace platform
