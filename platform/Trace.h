#pragma once
#include <QLoggingCategory>

// The slide-show forms' trace lines: always written, shown when "slidemere.trace" is enabled.
Q_DECLARE_LOGGING_CATEGORY(slidemereTrace)

namespace platform {
void Trace(const char* line);
} // namespace platform
