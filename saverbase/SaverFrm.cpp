#include "saverbase/SaverFrm.h"
#include "platform/SaverServices.h"
#include "saverbase/HandlerGuard.h"
#include "saverbase/Saverlib.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <utility>

namespace {

TSaverForm::TickSource& TestTickSource()
{
    static TSaverForm::TickSource source;
    return source;
}

} // namespace

void TSaverForm::SetTickSourceForTesting(TickSource source)
{
    TestTickSource() = std::move(source);
}

std::uint32_t TSaverForm::TickCount()
{
    if (TestTickSource())
        return TestTickSource()();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

TSaverForm::TSaverForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    startTick_ = TickCount();
    previousScreenSaverState_ = platform::SetScreenSaverRunning(true);
    setGeometry(screen()->geometry());
    setWindowState(Qt::WindowFullScreen);
    HideCursor();
    try {
        const platform::ScreenSaverSettings settings = platform::ReadScreenSaverSettings();
        passwordDelay_ = settings.passwordDelay;
        mouseThreshold = settings.mouseThreshold;
    } catch (const std::exception&) {
        // Unreadable settings leave the defaults: the saver runs without a delay or a threshold.
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TSaverForm::OnApplicationStateChanged);
}

void TSaverForm::WatchTerminationSignals()
{
    if (terminationSignals_)
        return;
    try {
        terminationSignals_ = new platform::TerminationSignals(this);
        connect(terminationSignals_, &platform::TerminationSignals::Received, this, &TSaverForm::CloseForTermination);
    } catch (const std::exception&) {
        // Another form watches already; a request then ends the program at once.
    }
}

const std::atomic<bool>* TSaverForm::TerminationRequestFlag() const
{
    return terminationSignals_ ? &platform::TerminationSignals::RequestFlag() : nullptr;
}

void TSaverForm::ReleaseTerminationSignals()
{
    if (terminationSignals_)
        terminationSignals_->Release();
}

void TSaverForm::CloseForTermination()
{
    closingForTermination_ = true;
    close();
    // Whatever loop runs meanwhile (a box, a dialog) ends as well, and the program with the main one.
    QCoreApplication::exit(0);
}

TSaverForm::~TSaverForm()
{
    try {
        platform::SetScreenSaverRunning(false);
    } catch (const std::exception&) {
        // Nothing to tell anyone while the form goes away.
    }
}

bool TSaverForm::CloseQuery()
{
    const std::int64_t elapsed = static_cast<std::uint32_t>(TickCount() - startTick_);
    if (elapsed < std::int64_t{passwordDelay_} * 1000 || passwordVerified || GetPlatform() == Platform::NT)
        return true;
    if (passwordDialogShowing)
        return false;
    return AskPassword();
}

bool TSaverForm::AskPassword()
{
    platform::PasswordVerifier* verifier = platform::GetPasswordVerifier();
    if (!verifier)
        return true;
    passwordDialogShowing = true;
    HideCursor();
    bool accepted = false;
    try {
        accepted = verifier->Verify(static_cast<std::uintptr_t>(winId()));
    } catch (...) {
        passwordDialogShowing = false;
        HideCursor();
        throw;
    }
    passwordDialogShowing = false;
    if (accepted)
        passwordVerified = true;
    else
        cursorReferencePoint = QCursor::pos();
    HideCursor();
    return accepted;
}

void TSaverForm::HideCursor()
{
    setCursor(passwordDialogShowing ? Qt::ArrowCursor : Qt::BlankCursor);
}

bool TSaverForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && !passwordDialogShowing) {
        CloseOnDeactivation();
        return true;
    }
    return QWidget::event(event);
}

void TSaverForm::OnApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        CloseOnDeactivation();
}

void TSaverForm::CloseOnDeactivation()
{
    if (!passwordDialogShowing && isVisible())
        close();
}

void TSaverForm::closeEvent(QCloseEvent* event)
{
    // The window manager's close command is refused, as the system's close and screen-saver commands are.
    bool allowed = closingForTermination_;
    if (!allowed && !event->spontaneous()) {
        RunGuarded([this, &allowed] { allowed = CloseQuery(); });
        // A request to end that came while the password was asked for is not refused.
        allowed = allowed || closingForTermination_;
    }
    event->setAccepted(allowed);
    // Deleting the form now would pull it from under a switch or transition still on the stack.
    if (allowed && busyDepth_ > 0 && testAttribute(Qt::WA_DeleteOnClose)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteWhenIdle_ = true;
    }
}

TSaverForm::TBusyScope::TBusyScope(TSaverForm& form) : form_(form)
{
    ++form_.busyDepth_;
}

TSaverForm::TBusyScope::~TBusyScope()
{
    if (--form_.busyDepth_ == 0 && form_.deleteWhenIdle_) {
        form_.deleteWhenIdle_ = false;
        form_.deleteLater();
    }
}
