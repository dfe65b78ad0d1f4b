#include "platform/Trace.h"

// Like a debugger's output the lines are always written but only seen when asked for, with
// QT_LOGGING_RULES="slidemere.trace.debug=true".
Q_LOGGING_CATEGORY(slidemereTrace, "slidemere.trace", QtInfoMsg)

namespace platform {

void Trace(const char* line)
{
    qCDebug(slidemereTrace, "%s", line ? line : "");
}

} // namespace platform
