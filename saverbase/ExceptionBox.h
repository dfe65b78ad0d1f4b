#pragma once
#include <QString>
#include <exception>
#include <functional>

// The application's exception box: the message in an error box titled with the application's name, or a
// line on standard error when there is no display to show it on.
void ShowExceptionBox(const QString& message);
void ShowExceptionBox(const std::exception& error);

// Tests replace the box, which would otherwise wait for a click; an empty function restores it.
void SetExceptionBoxForTesting(std::function<void(const QString&)> box);
