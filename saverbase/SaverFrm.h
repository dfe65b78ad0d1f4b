#pragma once
#include <QPoint>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/TerminationSignals.h"

// The full-screen form every slide show derives from: it covers the screen on top of everything, keeps
// the cursor hidden, closes when it loses activation and, on the platform family that wants it, asks
// for the screen-saver password before it may close. It shows nothing itself.
class TSaverForm : public QWidget {
    Q_OBJECT
public:
    explicit TSaverForm(QWidget* owner = nullptr);
    ~TSaverForm() override;

    // Whether the form may close now; asks for the password where the platform family wants it.
    virtual bool CloseQuery();

    // The millisecond tick count the password delay is measured with; tests put a fake clock in its
    // place, an empty function restores the system's.
    using TickSource = std::function<std::uint32_t()>;
    static void SetTickSourceForTesting(TickSource source);
    static std::uint32_t TickCount();

protected:
    // Marks work that runs below the event loop (a switch, a transition): a form closed meanwhile is
    // deleted only once that work has unwound.
    class TBusyScope {
    public:
        explicit TBusyScope(TSaverForm& form);
        ~TBusyScope();
        TBusyScope(const TBusyScope&) = delete;
        TBusyScope& operator=(const TBusyScope&) = delete;

    private:
        TSaverForm& form_;
    };

    // From the start of the show on, a request to end the program (a termination signal) closes the form
    // through its close path, without a password or a box, so that the show is remembered. Before, such a
    // request ends the program at once: there is nothing to remember yet.
    void WatchTerminationSignals();
    // What the close path had to keep is kept: a further request ends the program at once.
    void ReleaseTerminationSignals();
    // Whether the close under way is one a request to end asked for; such a close shows no box.
    bool ClosingForTermination() const { return closingForTermination_; }
    // While requests are watched, the flag a request sets at once, before the event loop sees it: work below
    // the event loop (a picture's load) stops on it, and the close path then runs as for any request. Null
    // while requests end the program at once.
    const std::atomic<bool>* TerminationRequestFlag() const;

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void OnApplicationStateChanged(Qt::ApplicationState state);
    // Hides the cursor, except while the password dialog needs it.
    void HideCursor();

    std::uint32_t startTick_ = 0;
    // Where the cursor stood when the form was shown or a password was last refused; mouse movement
    // is measured from here.
    QPoint cursorReferencePoint;
    bool passwordDialogShowing = false;
    // Set once the password was accepted; the form is closing from then on.
    bool passwordVerified = false;
    int passwordDelay_ = 0;  // seconds
    int mouseThreshold = 0; // pixels
    bool previousScreenSaverState_ = false;

private:
    void CloseOnDeactivation();
    void CloseForTermination();

    platform::TerminationSignals* terminationSignals_ = nullptr;
    bool closingForTermination_ = false;

    int busyDepth_ = 0;
    bool deleteWhenIdle_ = false;
    bool AskPassword();
};
