/*
 * Builds the error actions and runs a handler with every exception caught, turning each one into a
 * message for the chosen action.
 */
#include "saverbase/HandlerGuard.h"

#include <exception>
#include <string>

#include "platform/Trace.h"
#include "saverbase/ExceptionBox.h"

TErrorAction ShowInExceptionBox()
{
    return [](const QString& message) { ShowExceptionBox(message); };
}

TErrorAction TraceError(const char* where)
{
    // The name is copied into the action, so the action may outlive the caller's string.
    return [where = std::string(where)](const QString& message) {
        platform::Trace((where + ": " + message.toStdString()).c_str());
    };
}

TErrorAction DropError()
{
    return [](const QString&) {};
}

bool RunGuarded(const std::function<void()>& handler, const TErrorAction& onError)
{
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        // A null action drops the error.
        if (onError)
            onError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        if (onError)
            onError(QStringLiteral("An unexpected error occurred."));
    }
    return false;
}
