/*
 * Tests the full-screen saver form, covering four areas: how it reads the password delay and mouse
 * threshold from the settings store, when CloseQuery asks the password verifier, how a termination
 * signal or lost activation closes it, and how failures of the check are reported. ProbeForm makes
 * the form's protected members public so tests can read and set them, and VerifierDouble counts
 * each check and can act while one is running. SetUp installs the test clock at 1000, the non-NT
 * family that uses a password check, the verifier double and a box catcher. TearDown sets these
 * back to the NT family, no verifier and the default box.
 */
#include "platform/Registry.h"
#include "platform/SaverServices.h"
#include "saverbase/ExceptionBox.h"
#include "saverbase/SaverFrm.h"
#include "support/TempDir.h"
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QEventLoop>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// Adds no behaviour. The using-declarations only lift protected members to public so a test can
// set passwordDelay_ or cursorReferencePoint directly and inspect the flags the close logic keeps.
class ProbeForm : public TSaverForm {
public:
    using TSaverForm::cursorReferencePoint;
    using TSaverForm::mouseThreshold;
    using TSaverForm::OnApplicationStateChanged;
    using TSaverForm::passwordDelay_;
    using TSaverForm::passwordDialogShowing;
    using TSaverForm::passwordVerified;
    using TSaverForm::ClosingForTermination;
    using TSaverForm::WatchTerminationSignals;
};

class VerifierDouble : public platform::PasswordVerifier {
public:
    // The window argument is ignored. whileAsking runs before the answer is returned, so a test
    // can close, deactivate or throw while the form believes its password dialog is showing.
    bool Verify(std::uintptr_t) override
    {
        ++calls;
        if (whileAsking)
            whileAsking();
        return answer;
    }
    bool answer = false;
    int calls = 0;
    std::function<void()> whileAsking;
};

// The clock the form sees. A test sets it before constructing the form, so the form records that
// tick as its start, then moves it before calling CloseQuery.
std::uint32_t fakeNow = 0;

// The 9x family with a password check, a clock the test moves and a private settings store.
class SaverFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 1000;
        // The lambda reads fakeNow on each call, so later assignments in a test are seen without
        // installing the source again.
        TSaverForm::SetTickSourceForTesting([] { return fakeNow; });
        platform::SetPlatformFamilyForTesting(platform::PlatformFamily::Other);
        platform::SetPasswordVerifier(&verifier_);
        SetExceptionBoxForTesting([this](const QString& message) { boxes_ << message; });
    }
    void TearDown() override
    {
        TSaverForm::SetTickSourceForTesting({});
        platform::SetPlatformFamilyForTesting(platform::PlatformFamily::NT);
        platform::SetPasswordVerifier(nullptr);
        SetExceptionBoxForTesting({});
    }

    testsupport::ScopedUserFolders folders_;
    VerifierDouble verifier_;
    QStringList boxes_;
};

// Opens the key the form reads its settings from, creating it if needed (second argument true),
// inside the private user folders held by folders_. ASSERT_TRUE here returns only from this
// helper, not from the calling test.
void WriteScreenSaverValue(const std::function<void(platform::Registry&)>& write)
{
    platform::Registry registry;
    ASSERT_TRUE(registry.OpenKey("Software\\Microsoft\\Windows\\CurrentVersion\\Screen Savers", true));
    write(registry);
}

TEST_F(SaverFormTest, ReadsDelayAndThresholdFromTheStore)
{
    struct Case {
        const char* name;
        std::function<void(platform::Registry&)> write;
        int delay;
        int threshold;
    };
    // Integers are read as given. A string, a binary value or an absent value each leave the
    // setting at 0.
    const Case cases[] = {
        {"numbers", [](platform::Registry& r) { r.WriteInteger("Password Delay", 5); r.WriteInteger("Mouse Threshold", 7); }, 5, 7},
        {"malformed", [](platform::Registry& r) { r.WriteString("Password Delay", "five"); r.WriteBinaryData("Mouse Threshold", "\x07", 1); }, 0, 0},
        {"absent", [](platform::Registry& r) { r.DeleteValue("Password Delay"); r.DeleteValue("Mouse Threshold"); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteScreenSaverValue(c.write);
        // A new form is built after each write because construction is where the store is read.
        ProbeForm form;
        EXPECT_EQ(form.passwordDelay_, c.delay);
        EXPECT_EQ(form.mouseThreshold, c.threshold);
    }
}

TEST_F(SaverFormTest, CloseQueryAsksOnlyOnceTheDelayHasPassed)
{
    struct Case {
        const char* name;
        platform::PlatformFamily family;
        int delay;
        std::uint32_t startTick;
        std::uint32_t elapsed;
        bool hasVerifier;
        bool answer;
        bool asks;
        bool allowed;
    };
    using platform::PlatformFamily;
    // Delay is in seconds against millisecond ticks: with a delay of 5, 4999 ms after the start
    // does not ask and 5000 does. A delay of 0 or less asks at once. In the wrapped case the start
    // 0xFFFFFF00 plus 0x200 gives 0x100, and the unsigned difference is still 0x200 = 512 ms, so
    // nothing is asked. Without a verifier, or on the NT family, the close is allowed and nothing
    // is asked.
    const Case cases[] = {
        {"within the delay", PlatformFamily::Other, 5, 1000, 4999, true, false, false, true},
        {"delay passed, accepted", PlatformFamily::Other, 5, 1000, 5000, true, true, true, true},
        {"delay passed, refused", PlatformFamily::Other, 5, 1000, 5000, true, false, true, false},
        {"no delay", PlatformFamily::Other, 0, 1000, 0, true, false, true, false},
        {"negative delay", PlatformFamily::Other, -1, 1000, 0, true, false, true, false},
        {"tick count wrapped", PlatformFamily::Other, 5, 0xFFFFFF00u, 0x200, true, false, false, true},
        {"no password check", PlatformFamily::Other, 5, 1000, 60000, false, false, false, true},
        {"NT family", PlatformFamily::NT, 5, 1000, 60000, true, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetPlatformFamilyForTesting(c.family);
        platform::SetPasswordVerifier(c.hasVerifier ? &verifier_ : nullptr);
        verifier_.calls = 0;
        verifier_.answer = c.answer;
        fakeNow = c.startTick;
        // The form is built at the start tick, and its delay is overwritten afterwards, so the
        // store's value plays no part in these cases.
        ProbeForm form;
        form.passwordDelay_ = c.delay;
        fakeNow = c.startTick + c.elapsed;
        EXPECT_EQ(form.CloseQuery(), c.allowed);
        EXPECT_EQ(verifier_.calls, c.asks ? 1 : 0);
        // passwordVerified is set only when the check ran and accepted.
        EXPECT_EQ(form.passwordVerified, c.asks && c.answer);
        EXPECT_FALSE(form.passwordDialogShowing);
        // Whatever the outcome, the cursor is hidden again once CloseQuery returns.
        EXPECT_EQ(form.cursor().shape(), Qt::BlankCursor);
    }
}

// Once the show has started, a request to end the program closes the form through its close path: no
// password is asked for, and a box open meanwhile does not keep the program waiting.
TEST_F(SaverFormTest, ARequestToEndClosesTheStartedShowWithoutAPasswordOrABoxToWaitOn)
{
    verifier_.answer = false; // a password check would refuse the close
    ProbeForm form;
    form.show();
    // The watch must be in place before SIGTERM is raised, or the signal's default action would
    // end the test process.
    form.WatchTerminationSignals();
    // A nested event loop, like that of an open box, which the termination request has to end.
    QEventLoop box;
    // Raised from inside the nested loop once box.exec() is running, so the request arrives while
    // that loop waits.
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // A bound for a program that never hears the request; it ends the loop long before when all goes well.
    QTimer::singleShot(20000, &box, [&] { ADD_FAILURE() << "the box kept the program waiting"; box.quit(); });
    box.exec();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ClosingForTermination());
    EXPECT_EQ(verifier_.calls, 0);
    EXPECT_TRUE(boxes_.isEmpty());
    // The request ended every loop; a short run of the application's own one lets later loops run again.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // Runs the application loop just long enough for the queued quit to end it.
    QCoreApplication::exec();
}

TEST_F(SaverFormTest, AcceptedPasswordStaysAccepted)
{
    ProbeForm form;
    verifier_.answer = true;
    // Once accepted, passwordVerified stays set, so the second CloseQuery allows the close without
    // calling Verify, even though the answer is now false.
    ASSERT_TRUE(form.CloseQuery());
    verifier_.answer = false;
    EXPECT_TRUE(form.CloseQuery());
    EXPECT_EQ(verifier_.calls, 1);
}

TEST_F(SaverFormTest, RefusedPasswordRenewsTheCursorReferencePoint)
{
    ProbeForm form;
    // A point far from the real cursor, so the renewal to QCursor::pos() is visible. The
    // verifier's default answer, false, refuses the close.
    form.cursorReferencePoint = QPoint(-500, -500);
    EXPECT_FALSE(form.CloseQuery());
    EXPECT_EQ(form.cursorReferencePoint, QCursor::pos());
    EXPECT_FALSE(form.passwordVerified);
}

// While the check runs, the cursor shows, a second close request is refused without asking again and
// losing activation does not close the form.
TEST_F(SaverFormTest, PasswordDialogHoldsOffClosing)
{
    ProbeForm form;
    form.show();
    std::optional<bool> nestedAnswer;
    verifier_.answer = true;
    // Runs inside Verify, that is, while the form's check is in progress.
    verifier_.whileAsking = [&] {
        EXPECT_TRUE(form.passwordDialogShowing);
        EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
        // The nested request must come back false without a second Verify, which keeps calls at 1.
        nestedAnswer = form.CloseQuery();
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&form, &deactivate);
        form.OnApplicationStateChanged(Qt::ApplicationInactive);
        EXPECT_TRUE(form.isVisible());
    };
    // The outer close succeeds because the check accepted, and the deactivations during it had no
    // effect.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(verifier_.calls, 1);
    EXPECT_EQ(nestedAnswer, false);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SaverFormTest, LosingActivationCloses)
{
    // Three routes to losing activation: a WindowDeactivate event, and the application becoming
    // inactive or hidden.
    const std::function<void(ProbeForm&)> deactivations[] = {
        [](ProbeForm& form) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QCoreApplication::sendEvent(&form, &deactivate);
        },
        [](ProbeForm& form) { form.OnApplicationStateChanged(Qt::ApplicationInactive); },
        [](ProbeForm& form) { form.OnApplicationStateChanged(Qt::ApplicationHidden); },
    };
    // NT family, so CloseQuery asks nothing and each deactivation closes the form at once.
    platform::SetPlatformFamilyForTesting(platform::PlatformFamily::NT);
    for (const auto& deactivate : deactivations) {
        ProbeForm form;
        form.show();
        deactivate(form);
        EXPECT_FALSE(form.isVisible());
    }
    ProbeForm form;
    form.show();
    // Becoming active is not a reason to close.
    form.OnApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(SaverFormTest, RefusedCloseKeepsTheFormAndAFailingCheckIsReported)
{
    ProbeForm form;
    form.show();
    // The verifier's default answer, false, refuses, so close() returns false and the form stays
    // shown.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());

    // An exception from the check is caught by the form. Its message goes to the exception box
    // that boxes_ records, the dialog flag is cleared, and the close is refused.
    verifier_.whileAsking = [] { throw std::runtime_error("password check failed"); };
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.passwordDialogShowing);
    EXPECT_EQ(boxes_, QStringList{"password check failed"});
}

TEST_F(SaverFormTest, CoversTheScreenOnTopWithoutCursor)
{
    ProbeForm form;
    form.show();
    // The form covers the whole geometry of its screen.
    EXPECT_EQ(form.geometry(), form.screen()->geometry());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Only the window-type bits are compared, so the frameless and on-top hints do not disturb the
    // Tool check.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_EQ(form.cursor().shape(), Qt::BlankCursor);
}

} // namespace
