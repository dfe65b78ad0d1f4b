/*
 * Shows an error message by the first way open: a test hook, a critical box when a widget
 * application runs, else a line on standard error.
 */
#include "saverbase/ExceptionBox.h"
#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <utility>

namespace {

std::function<void(const QString&)>& TestBox()
{
    // A function-local static, so the hook exists whenever it is first reached.
    static std::function<void(const QString&)> box;
    return box;
}

} // namespace

void SetExceptionBoxForTesting(std::function<void(const QString&)> box)
{
    TestBox() = std::move(box);
}

void ShowExceptionBox(const QString& message)
{
    if (TestBox()) {
        TestBox()(message);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox::critical(nullptr, QGuiApplication::applicationDisplayName(), message);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(QGuiApplication::applicationDisplayName()), qPrintable(message));
}

void ShowExceptionBox(const std::exception& error)
{
    // The text of what() is read as local 8-bit text.
    ShowExceptionBox(QString::fromLocal8Bit(error.what()));
}
