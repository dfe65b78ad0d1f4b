#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <type_traits>
#include <utility>

// Nothing throws across the event loop: every event handler, slot and timer handler of the savers, their
// dialogs and the converter runs through RunGuarded, which decides what becomes of an error.

// What becomes of an error that reached the top of a handler: its message is shown, traced or dropped.
using TErrorAction = std::function<void(const QString& message)>;

// The error is shown in the application's exception box.
TErrorAction ShowInExceptionBox();
// The error goes to the trace as "where: message"; nothing is shown (the running slide show).
TErrorAction TraceError(const char* where);
// The error is dropped (a step that may fail without anyone to tell).
TErrorAction DropError();

// Runs the handler; an error that leaves it goes to onError (the exception box when none is given), an
// error of no known kind with a message of its own. True when the handler ran to its end.
bool RunGuarded(const std::function<void()>& handler, const TErrorAction& onError = ShowInExceptionBox());

// Connects the signal to a handler that runs through RunGuarded. The handler takes as many of the signal's
// leading arguments as it declares, as a slot does.
template <typename Sender, typename Signal, typename Handler>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* receiver, Handler handler,
                                       TErrorAction onError = ShowInExceptionBox(),
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    // The constraint lets the connection find how many arguments the handler takes.
    return QObject::connect(
        sender, signal, receiver,
        [handler = std::move(handler), onError = std::move(onError)](auto&&... arguments) -> void
            requires std::is_invocable_v<const Handler&, decltype(arguments)...>
        {
            RunGuarded([&] { std::invoke(handler, std::forward<decltype(arguments)>(arguments)...); }, onError);
        },
        type);
}
