#include "saver/SMSaver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/EventLog.h"
#include "platform/ImageFile.h"
#include "platform/Registry.h"
#include "platform/SaverServices.h"
#include "platform/ShellFolders.h"
#include "platform/StepGate.h"
#include "platform/TColor.h"
#include "platform/Trace.h"
#include "platform/RandomSeed.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/HandlerGuard.h"
#include "saverbase/SaverFileFormat.h"
#include "saverbase/SlideLabels.h"

namespace {

constexpr const char* WallpaperFileName = "Slidemere Wallpaper.bmp";
constexpr const char* WallpaperFailure = "Unable to set the picture as your wallpaper";
constexpr int ActivationGraceMs = 1000;

// Where Slidemere's show differs from the exported saver's: from the last displayed picture it goes on
// after it, Page Down changes the group, the mouse waits for the first picture, a picture that cannot be
// loaded leaves its group and a transition empties the caption's text.
const TSlideShowRules SlidemereRules{false, false, true, false, false};

// Timer intervals in milliseconds from counts of larger units, computed wide and kept to what a timer takes.
int IntervalMs(int count, std::int64_t unitMs)
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{count} * unitMs, 0, INT_MAX));
}

std::string LowerExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

} // namespace

TSMSaverForm::TSMSaverForm(TSMRegistry& displaySettings, TSMPictureList& pictures, QWidget* owner,
                           std::unique_ptr<TSMSoundKit> soundKit)
    : TSaverForm(owner), pictureList_(pictures), settings_(displaySettings), source_(pictureList_),
      sound_(soundKit ? std::move(soundKit) : MakeSystemSoundKit())
{
    platform::PassStep("form");
    BuildComponents();
    platform::Trace("TSMSaverForm::TSMSaverForm: Entering");
    RegisterEventLogSource(SMEventSource, SMEventMessageFile, 1);
    LoadConfiguration();
    settings_.Load();
    GetRegistryValues();
    platform::PassStep("settings");
    sound_->SetMidiNotify(false);
    sound_->OnMidiNotify = [this] {
        RunGuarded([this] { MidiPlayerNotify(); }, TraceError("TSMSaverForm::MidiPlayerNotify"));
    };
    // Without sound the audio output is never opened.
    if (settings_.SoundEnabled)
        sound_->SetupMp3();
    platform::Trace("TSMSaverForm::TSMSaverForm: Exiting");
}

TSMSaverForm::~TSMSaverForm()
{
    platform::Trace("TSMSaverForm::~TSMSaverForm: Entering");
    // Stopping the music processes messages; nothing may switch in a form that is going away.
    slideShow_->Close();
    GroupTimer->stop();
    RunGuarded([this] {
        if (settings_.SoundEnabled) {
            StopMusic();
            if (sound_->Mp3Usable())
                sound_->ReleaseMp3();
            sound_->StopSounds();
        }
    }, TraceError("TSMSaverForm::~TSMSaverForm"));
    sound_->OnMidiNotify = nullptr;
    platform::Trace("TSMSaverForm::~TSMSaverForm: Exiting");
}

void TSMSaverForm::BuildComponents()
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(11);
    setFont(arial);
    setFocusPolicy(Qt::StrongFocus);

    PictureBox = new TKyvFXImage(this);
    PictureBox->setGeometry(rect());
    // A hidden widget hears of its size only when shown; the image must know it for the first pictures.
    PictureBox->Resize(width(), height());
    PictureBox->SetPosition(fxCentered);
    PictureBox->SetStretch(fxShrinkOnly);
    PictureBox->SetProcessMessages(true);
    PictureBox->SetColor(platform::clBtnFace);
    PictureBox->OnMouseDown = [this](TKyvFXImage&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        FormMouseBtnHandler();
    };
    PictureBox->OnMouseUp = PictureBox->OnMouseDown;
    PictureBox->OnMouseMove = [this](TKyvFXImage&, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        FormMouseMove();
    };
    PictureBox->OnTransitionStart = [this](TKyvFXImageCore&) { PictureBoxTransitionStart(); };
    PictureBox->OnTransitionStop = [this](TKyvFXImageCore&) { PictureBoxTransitionStop(); };

    lblFilename = new TKyv3DLabel(this);
    lblFilename->SetShowAccelChar(false);
    ClockLabel = new TKyv3DClockLabel(this);
    for (TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(lblFilename),
                                     static_cast<TKyvCustom3DLabel*>(ClockLabel)}) {
        label->SetTransparent(true);
        label->SetDepthColor(platform::clBtnHighlight);
        label->SetDepthSize(1);
        label->hide();
    }
    connect(lblFilename, &TKyvCustom3DLabel::OnMouseDown, this, [this] { FormMouseBtnHandler(); });
    connect(lblFilename, &TKyvCustom3DLabel::OnMouseMove, this, [this] { FormMouseMove(); });

    LoadingCap = new QLabel(QStringLiteral("Loading..."), this);
    QFont loadingFont(QStringLiteral("Arial"));
    loadingFont.setPixelSize(21);
    loadingFont.setBold(true);
    loadingFont.setItalic(true);
    LoadingCap->setFont(loadingFont);
    QPalette white = LoadingCap->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    LoadingCap->setPalette(white);
    LoadingCap->setAlignment(Qt::AlignCenter);
    LoadingCap->adjustSize();

    // Mouse movement must be seen without a pressed button wherever the pointer is.
    setMouseTracking(true);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->setFocusPolicy(Qt::NoFocus);
    }

    slideShow_ = std::make_unique<TSlideShow>(source_, *PictureBox, SlidemereRules, platform::NewSeed());
    labels_ = std::make_unique<TSlideLabels>(*lblFilename, *ClockLabel, SlidemereRules);
    slideShow_->OnSwitchStart = [this] { labels_->SwitchStarts(); };
    slideShow_->OnBeforeLoad = [this] {
        platform::PassStep("cells");
        StartMusicIfIdle();
    };
    slideShow_->OnLoaded = [this] {
        platform::PassStep("loaded");
        ChooseSound();
        LoadingCap->hide();
    };
    slideShow_->OnPageDown = [this] { ChangeGroupForPageDown(); };
    slideShow_->OnNoPictures = [this] { ShowNoPictures(); };
    slideShow_->OnGroupChanged = [this] { groupSwitchWaiting_ = false; };
    tmSwitch = &slideShow_->SwitchTimer();
    ConnectGuarded(tmSwitch, &QTimer::timeout, this,
        [this] { multiSwitchTimer(); }, TraceError("TSMSaverForm::multiSwitchTimer"));
    GroupTimer = new QTimer(this);
    ConnectGuarded(GroupTimer, &QTimer::timeout, this,
        [this] { GroupTimerTimer(); }, TraceError("TSMSaverForm::GroupTimerTimer"));
}

void TSMSaverForm::LoadConfiguration()
{
    settings_.TakeFileOptions(pictureList_.Load(platform::ApplicationDataFolder(),
                                                platform::CommonApplicationDataFolder(), platform::MyPicturesFolder()));
    pictureList_.ValidateGroups();
    platform::PassStep("configuration");
    const TSMFileMasks masks = BuildFileMasks();
    const unsigned folders = pictureList_.PicFolderCount();
    for (unsigned i = 0; i < folders; ++i) {
        if (!pictureList_.GetPicFolder(i).IsOn())
            continue;
        platform::PassStep("scan");
        pictureList_.AddFolderGroups(i, masks);
    }
}

void TSMSaverForm::GetRegistryValues()
{
    platform::Trace("TSMSaverForm::GetRegistryValues: Entering");
    GroupTimer->setInterval(IntervalMs(settings_.GroupSwitchTime, 60000));
    const TDisplayLooks looks = LooksOf(settings_);
    ApplyLabelLooks(looks, lblFilename, ClockLabel);
    ApplyPictureBox(*PictureBox, looks, true);
    if (settings_.UseTransitions)
        PictureBox->SetTransSpeed(settings_.TransSpeed);
    slideShow_->Setup({.DisplayTime = settings_.DisplayTime,
                       .DisplayOrder = settings_.DisplaySequence,
                       .LastDisplayed = settings_.LastDisplayed,
                       .ShowCaption = settings_.ShowDescription,
                       .ShowClock = settings_.ShowClock,
                       .UseTransitions = settings_.UseTransitions,
                       .TransBits = settings_.TransBits});
    const TSlideShowOptions& run = slideShow_->Options();
    labels_->Setup(looks, run);
    if (run.ShowCaption)
        ShowLabel(lblFilename, labels_->CaptionPlace());
    if (run.ShowClock)
        ShowLabel(ClockLabel, labels_->ClockPlace());
    platform::Trace("TSMSaverForm::GetRegistryValues: Exiting");
}

void TSMSaverForm::ShowLabel(TKyvCustom3DLabel* label, const TLabelPlace& place)
{
    PlaceLabel(*label, size(), place);
    label->show();
}

void TSMSaverForm::NextGroup()
{
    slideShow_->NextGroup();
}

void TSMSaverForm::ShowNoPictures()
{
    LoadingCap->setText(QStringLiteral("No Pictures Configured"));
    LoadingCap->adjustSize();
    LoadingCap->move((width() - LoadingCap->width()) / 2, LoadingCap->y());
    LoadingCap->show();
}

void TSMSaverForm::multiSwitchTimer()
{
    platform::Trace("TSMSaverForm::multiSwitchTimer - Entering");
    showStarted_ = true;
    HideCursor();
    TBusyScope busy(*this);
    switch (slideShow_->Switch()) {
    case TSlideShow::TSwitchResult::NoPictures:
        platform::Trace("TSMSaverForm::multiSwitchTimer: exiting - no groups");
        break;
    case TSlideShow::TSwitchResult::Busy:
        platform::Trace("TSMSaverForm::multiSwitchTimer: exiting - trans or close in progress");
        break;
    case TSlideShow::TSwitchResult::Switched:
    case TSlideShow::TSwitchResult::Interrupted:
        platform::Trace("TSMSaverForm::multiSwitchTimer - Exiting");
        break;
    }
}

void TSMSaverForm::ChooseSound()
{
    TSMGroup* group = source_.Group();
    if (!settings_.SoundEnabled || !group || CellIndices().empty())
        return;
    const int k = slideShow_->RandomCell();
    std::string chosen = group->GetPicture(static_cast<unsigned>(CellIndices()[static_cast<std::size_t>(k)])).GetSound();
    if (chosen == SMRandomSound)
        chosen = group->Count(ltSounds) > 0 ? group->GetSound(group->RandomSound()) : std::string();
    pictureSound_ = chosen;
}

bool TSMSaverForm::MusicPlays() const
{
    return sound_->MidiPlaying() || (sound_->Mp3Usable() && sound_->Mp3Playing());
}

void TSMSaverForm::StartMusicIfIdle()
{
    try {
        const TSMGroup* group = source_.Group();
        if (!settings_.SoundEnabled || !group || group->Count(ltMusic) == 0 || !sound_->Mp3Usable() || MusicPlays())
            return;
        if (groupSwitchWaiting_) {
            SetTimerOn(GroupTimer, true);
            NextGroup();
        }
        platform::Trace("TSMSaverForm::multiSwitchTimer: Loading music");
        PlayMusic();
    } catch (...) {
        // The switch goes on without music.
    }
}

void TSMSaverForm::ChangeGroupForPageDown()
{
    GroupTimer->stop();
    StopMusic();
    NextGroup();
    SetTimerOn(GroupTimer, true);
}

void TSMSaverForm::PictureBoxTransitionStart()
{
    platform::PassStep("transition");
    labels_->TransitionStarts();
}

void TSMSaverForm::PictureBoxTransitionStop()
{
    platform::Trace("TSMSaverForm::PictureBoxTransitionStop: Entering");
    PictureBox->SetTransEffect(fxtNone);
    labels_->ChangeShown(QString::fromStdString(slideShow_->Caption()), size());
    if (settings_.SoundEnabled && FileExists(pictureSound_))
        sound_->PlaySound(pictureSound_);
    platform::Trace("TSMSaverForm::PictureBoxTransitionStop: Exiting");
}

void TSMSaverForm::GroupTimerTimer()
{
    if (MusicPlays()) {
        GroupTimer->stop();
        groupSwitchWaiting_ = true;
    } else {
        NextGroup();
    }
}

void TSMSaverForm::MidiPlayerNotify()
{
    platform::Trace("Entering TSMSaverForm::MidiPlayerNotify");
    if (ignoreNextMidiNotify_) {
        ignoreNextMidiNotify_ = false;
    } else if (groupSwitchWaiting_) {
        SetTimerOn(GroupTimer, true);
        NextGroup();
    } else if (!Closing()) {
        PlayMusic();
    }
}

void TSMSaverForm::PlayMusic()
{
    StopMusic();
    TSMGroup* group = source_.Group();
    if (!group || group->Count(ltMusic) == 0)
        return;
    const std::string file = group->GetMusic(group->RandomMusic());
    if (!FileExists(file))
        return;
    const std::string extension = LowerExtension(file);
    if (extension == ".mid" || extension == ".rmi") {
        sound_->OpenMidi(file);
        sound_->SetMidiNotify(true);
        sound_->PlayMidi();
    } else if (extension == ".mp3" && sound_->Mp3Usable()) {
        sound_->OpenMp3(file);
        sound_->PlayMp3();
    }
}

void TSMSaverForm::StopMusic()
{
    if (sound_->Mp3Usable()) {
        if (sound_->Mp3Playing())
            sound_->StopMp3();
        sound_->CloseMp3();
    }
    if (sound_->MidiPlaying()) {
        ignoreNextMidiNotify_ = true;
        sound_->SetMidiNotify(false);
        sound_->StopMidi();
        sound_->CloseMidi();
        QCoreApplication::processEvents();
    }
}

void TSMSaverForm::FormShow()
{
    platform::Trace("TSMSaverForm::FormShow: Entering");
    platform::PassStep("shown");
    CentreLoadingCaption();
    HideCursor();
    cursorReferencePoint = QCursor::pos();
    platform::Trace("TSMSaverForm::FormShow: Exiting");
}

void TSMSaverForm::CentreLoadingCaption()
{
    LoadingCap->move((width() - LoadingCap->width()) / 2, (height() - LoadingCap->height()) / 2);
}

void TSMSaverForm::FormActivate()
{
    activated_ = true;
    HideCursor();
    if (passwordVerified || !slideShow_->Start())
        return;
    WatchTerminationSignals();
    slideShow_->StopLoadsWhen(TerminationRequestFlag());
    platform::PassStep("show started");
    SetTimerOn(GroupTimer, settings_.SwitchGroups);
    multiSwitchTimer();
}

void TSMSaverForm::FormKeyHandler(int key)
{
    platform::Trace("TSMSaverForm::FormKeyHandler: Entering");
    TBusyScope busy(*this);
    if (slideShow_->Key(key) == TSlideShow::TKeyResult::Close)
        close();
    platform::Trace("TSMSaverForm::FormKeyHandler: Exiting");
}

void TSMSaverForm::FormMouseBtnHandler()
{
    platform::Trace("TSMSaverForm::FormMouseBtnHandler: Entering");
    close();
    platform::Trace("TSMSaverForm::FormMouseBtnHandler: Exiting");
}

void TSMSaverForm::FormMouseMove()
{
    platform::Trace("TSMSaverForm::FormMouseMove: Entering");
    HideCursor();
    if (slideShow_->MouseMoveCloses(QCursor::pos() - cursorReferencePoint, mouseThreshold, passwordDialogShowing))
        close();
    platform::Trace("TSMSaverForm::FormMouseMove: Exiting");
}

void TSMSaverForm::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    platform::PassStep("closing");
    slideShow_->Close();
    GroupTimer->stop();
    // Only a show that has switched has a place to remember and a picture to keep; the place is written
    // first, before anything that can keep the close waiting.
    if (!showStarted_) {
        ReleaseTerminationSignals();
        return;
    }
    RunGuarded([this] { WriteLastDisplayed(); }, TraceError("TSMSaverForm::FormClose"));
    ReleaseTerminationSignals();
    platform::PassStep("remembered");
    if (settings_.LastAsWP)
        SaveWallpaper();
}

std::string TSMSaverForm::WallpaperPath()
{
    return platform::JoinPath(platform::WindowsFolder(), WallpaperFileName);
}

void TSMSaverForm::SaveWallpaper()
{
    try {
        // During a transition the screen holds a blend of two pictures; the wallpaper is the whole new one.
        const QImage& shown = PictureBox->GetTransInProgress() ? PictureBox->Curr() : PictureBox->Work();
        const std::string path = WallpaperPath();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        platform::SaveImageFile(shown.convertToFormat(QImage::Format_RGB888), path, "BMP");
        platform::SetDesktopWallpaper(path);
    } catch (const std::exception& error) {
        ReportWallpaperFailure(error.what());
    } catch (...) {
        ReportWallpaperFailure("unknown error");
    }
}

void TSMSaverForm::ReportWallpaperFailure(const std::string& reason)
{
    // The show is ending and nobody is there to answer a box over it: the failure goes to the log.
    platform::EventSource(SMEventSource).ReportProblem(std::string(WallpaperFailure) + ": " + reason);
}

void TSMSaverForm::WriteLastDisplayed()
{
    platform::Registry registry;
    // Both values reach the file in one save of it.
    registry.BeginUpdate();
    if (!registry.OpenKey(SMRegistryKey, true))
        return;
    registry.WriteInteger("LastDisplayed", LastPictureIndex());
    registry.WriteInteger("LastGroup", CurrentGroup());
    registry.CloseKey();
    registry.EndUpdate();
}

void TSMSaverForm::SetTimerOn(QTimer* timer, bool on)
{
    // A timer of interval 0 would fire at every turn of the event loop.
    if (on && timer->interval() > 0)
        timer->start();
    else
        timer->stop();
}

bool TSMSaverForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); }, TraceError("TSMSaverForm::FormActivate"));
    return TSaverForm::event(event);
}

void TSMSaverForm::showEvent(QShowEvent* event)
{
    TSaverForm::showEvent(event);
    RunGuarded([this] { FormShow(); }, TraceError("TSMSaverForm::FormShow"));
    // Some window systems never activate a window that asked for it; the show starts all the same.
    QTimer::singleShot(ActivationGraceMs, this, [this] {
        if (!activated_)
            RunGuarded([this] { FormActivate(); }, TraceError("TSMSaverForm::FormActivate"));
    });
}

void TSMSaverForm::closeEvent(QCloseEvent* event)
{
    TSaverForm::closeEvent(event);
    if (event->isAccepted())
        RunGuarded([this] { FormClose(); }, TraceError("TSMSaverForm::FormClose"));
}

void TSMSaverForm::resizeEvent(QResizeEvent* event)
{
    TSaverForm::resizeEvent(event);
    PictureBox->setGeometry(rect());
    labels_->Place(size());
    CentreLoadingCaption();
}

void TSMSaverForm::keyPressEvent(QKeyEvent* event)
{
    RunGuarded([&] { FormKeyHandler(event->key()); }, TraceError("TSMSaverForm::FormKeyHandler"));
}

void TSMSaverForm::mousePressEvent(QMouseEvent*)
{
    RunGuarded([this] { FormMouseBtnHandler(); }, TraceError("TSMSaverForm::FormMouseBtnHandler"));
}

void TSMSaverForm::mouseReleaseEvent(QMouseEvent*)
{
    RunGuarded([this] { FormMouseBtnHandler(); }, TraceError("TSMSaverForm::FormMouseBtnHandler"));
}

void TSMSaverForm::mouseMoveEvent(QMouseEvent*)
{
    RunGuarded([this] { FormMouseMove(); }, TraceError("TSMSaverForm::FormMouseMove"));
}
