#include "saver/SMSaver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFXImageLayout.h"
#include "piclib/SMApply.h"
#include "piclib/SMLEventLog.h"
#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/ImageFile.h"
#include "platform/PictureReaders.h"
#include "platform/Registry.h"
#include "platform/SaverServices.h"
#include "platform/ShellFolders.h"
#include "platform/TColor.h"
#include "platform/Trace.h"
#include "saver/SMPictureListInstance.h"

namespace {

constexpr const char* WallpaperFileName = "Slidemere Wallpaper.bmp";
constexpr int LabelMargin = 8;
constexpr int ActivationGraceMs = 1000;

// Exceptions never leave an event handler: what reaches here is traced and dropped.
template <typename Action>
void Guarded(const char* where, Action&& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        platform::Trace((std::string(where) + ": " + error.what()).c_str());
    } catch (...) {
        platform::Trace((std::string(where) + ": unknown error").c_str());
    }
}

// Timer intervals in milliseconds from counts of larger units, computed wide and kept to what a timer takes.
int IntervalMs(int count, std::int64_t unitMs)
{
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{count} * unitMs, 0, INT_MAX));
}

// Half of a length, rounded down: a label wider than the form leans one pixel to the left, not the right.
int HalfRoundedDown(int length)
{
    return length / 2 - (length < 0 && length % 2 != 0 ? 1 : 0);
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

// Marks work that runs below the event loop, so the form is deleted only after it has unwound.
class TSMSaverForm::TBusyScope {
public:
    explicit TBusyScope(TSMSaverForm& form) : form_(form) { ++form_.busyDepth; }
    ~TBusyScope()
    {
        if (--form_.busyDepth == 0 && form_.deleteWhenIdle) {
            form_.deleteWhenIdle = false;
            form_.deleteLater();
        }
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TSMSaverForm& form_;
};

TSMSaverForm::TSMSaverForm(QWidget* owner, std::unique_ptr<TSMSoundKit> soundKit)
    : TSaverForm(owner), pictureList(GetPictureList()), settings(*GetRegistry()),
      sound(soundKit ? std::move(soundKit) : MakeSystemSoundKit()),
      transitionPool(static_cast<std::int32_t>(std::time(nullptr))), cellIndices(1, 0)
{
    BuildComponents();
    platform::Trace("TSMSaverForm::TSMSaverForm: Entering");
    RegisterEventLogSource(SMEventSource, SMEventMessageFile, 1);
    LoadConfiguration();
    settings.Load();
    GetRegistryValues();
    NextGroup();
    ChooseStartPicture();
    sound->SetMidiNotify(false);
    sound->OnMidiNotify = [this] { Guarded("TSMSaverForm::MidiPlayerNotify", [this] { MidiPlayerNotify(); }); };
    sound->SetupMp3();
    platform::Trace("TSMSaverForm::TSMSaverForm: Exiting");
}

TSMSaverForm::~TSMSaverForm()
{
    platform::Trace("TSMSaverForm::~TSMSaverForm: Entering");
    // Stopping the music processes messages; nothing may switch in a form that is going away.
    closing = true;
    tmSwitch->stop();
    GroupTimer->stop();
    Guarded("TSMSaverForm::~TSMSaverForm", [this] {
        if (settings.SoundEnabled) {
            StopMusic();
            if (sound->Mp3Usable())
                sound->ReleaseMp3();
            sound->StopSounds();
        }
    });
    sound->OnMidiNotify = nullptr;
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

    tmSwitch = new QTimer(this);
    tmSwitch->setInterval(5000);
    connect(tmSwitch, &QTimer::timeout, this,
            [this] { Guarded("TSMSaverForm::multiSwitchTimer", [this] { multiSwitchTimer(); }); });
    GroupTimer = new QTimer(this);
    connect(GroupTimer, &QTimer::timeout, this,
            [this] { Guarded("TSMSaverForm::GroupTimerTimer", [this] { GroupTimerTimer(); }); });
}

void TSMSaverForm::LoadConfiguration()
{
    pictureList.Load(platform::ApplicationDataFolder(), platform::CommonApplicationDataFolder(),
                     platform::MyPicturesFolder());
    pictureList.ValidateGroups();
    std::string pictureMasks, soundMasks, musicMasks;
    BuildFileMasks(pictureMasks, soundMasks, musicMasks);
    const unsigned folders = pictureList.PicFolderCount();
    for (unsigned i = 0; i < folders; ++i)
        if (pictureList.GetPicFolder(i).IsOn())
            pictureList.AddFolderGroups(i, pictureMasks, soundMasks, musicMasks);
}

void TSMSaverForm::GetRegistryValues()
{
    platform::Trace("TSMSaverForm::GetRegistryValues: Entering");
    tmSwitch->setInterval(IntervalMs(settings.DisplayTime, 1000));
    GroupTimer->setInterval(IntervalMs(settings.GroupSwitchTime, 60000));
    const int cells = std::max(1, settings.MPRows) * std::max(1, settings.MPCols);
    cellIndices.resize(static_cast<std::size_t>(cells), 0);

    settings.ApplyLabelStyle(lblFilename, ClockLabel);
    if (settings.MPRows > 1 || settings.MPCols > 1)
        settings.ShowDescription = false;
    if (settings.ShowDescription)
        PlaceLabel(lblFilename, settings.FontPos, settings.DescHorz);
    if (settings.ShowClock)
        PlaceLabel(ClockLabel, settings.ClockPos, settings.ClockHorz);

    PictureBox->BeginUpdate();
    try {
        ApplyStretch(*PictureBox);
        ApplyGradient(*PictureBox);
        ApplyFrame(*PictureBox);
        PictureBox->SetPictureRows(settings.MPRows);
        PictureBox->SetPictureCols(settings.MPCols);
    } catch (...) {
        PictureBox->EndUpdate();
        throw;
    }
    PictureBox->EndUpdate();

    if (settings.UseTransitions) {
        PictureBox->SetTransSpeed(settings.TransSpeed);
        for (unsigned n = 1; n <= static_cast<unsigned>(FXLastTransition); ++n)
            if (settings.GetTransBit(static_cast<int>(n) - 1))
                transitionPool.push(n);
        settings.UseTransitions = transitionPool.size() > 0;
    }
    platform::Trace("TSMSaverForm::GetRegistryValues: Exiting");
}

void TSMSaverForm::PlaceLabel(TKyvCustom3DLabel* label, bool atTop, int place)
{
    const int top = atTop ? LabelMargin : height() - label->height() - LabelMargin;
    int left = label->x();
    switch (place) {
    case 0:
        left = 2;
        label->SetAlignment(taLeftJustify);
        break;
    case 1:
        left = HalfRoundedDown(width() - label->width());
        label->SetAlignment(taCenter);
        break;
    case 2:
        left = width() - label->width();
        label->SetAlignment(taRightJustify);
        break;
    default:
        break;
    }
    label->move(left, top);
    label->show();
}

void TSMSaverForm::NextGroup()
{
    if (!groupsUsable)
        return;
    try {
        currentGroup = static_cast<int>(pictureList.NextGroupIndex());
        if (settings.DisplaySequence == 0)
            lastPictureIndex = -1;
        groupSwitchWaiting = false;
    } catch (const XSMNoGroups&) {
        groupsUsable = false;
    }
}

void TSMSaverForm::ChooseStartPicture()
{
    if (!groupsUsable) {
        currentGroup = -1;
        armed = true;
        return;
    }
    switch (settings.DisplaySequence) {
    case 2:
        lastPictureIndex = settings.LastDisplayed;
        break;
    case 3:
        try {
            lastPictureIndex = static_cast<int>(Group()->RandomPicture());
        } catch (const XSMEmptyList&) {
            lastPictureIndex = -1;
            armed = true;
        }
        break;
    default:
        lastPictureIndex = -1;
        break;
    }
}

TSMGroup* TSMSaverForm::Group()
{
    if (currentGroup < 0 || static_cast<unsigned>(currentGroup) >= pictureList.GroupCount())
        return nullptr;
    return &pictureList.GetGroup(static_cast<unsigned>(currentGroup));
}

bool TSMSaverForm::GroupHasPictures()
{
    const TSMGroup* group = Group();
    return group && group->Count(ltPictures) > 0;
}

// A group can lose every picture to load failures. The show then goes on with another group that still
// has pictures; when none has, no group is usable any more.
bool TSMSaverForm::FindGroupWithPictures()
{
    const unsigned attempts = 2 * pictureList.GroupCount() + 1;
    for (unsigned i = 0; i < attempts && groupsUsable && !GroupHasPictures(); ++i)
        NextGroup();
    if (groupsUsable && !GroupHasPictures())
        groupsUsable = false;
    if (!groupsUsable)
        currentGroup = -1;
    return groupsUsable;
}

void TSMSaverForm::ShowNoPictures()
{
    platform::Trace("TSMSaverForm::multiSwitchTimer: exiting - no groups");
    tmSwitch->stop();
    LoadingCap->setText(QStringLiteral("No Pictures Configured"));
    LoadingCap->adjustSize();
    LoadingCap->move((width() - LoadingCap->width()) / 2, LoadingCap->y());
    LoadingCap->show();
    armed = true;
}

void TSMSaverForm::multiSwitchTimer()
{
    platform::Trace("TSMSaverForm::multiSwitchTimer - Entering");
    HideCursor();
    if (!groupsUsable) {
        ShowNoPictures();
        return;
    }
    if (PictureBox->GetTransInProgress() || Closing() || switching) {
        platform::Trace("TSMSaverForm::multiSwitchTimer: exiting - trans or close in progress");
        return;
    }
    TBusyScope busy(*this);
    switching = true;
    struct SwitchEnd {
        bool& flag;
        ~SwitchEnd() { flag = false; }
    } switchEnd{switching};

    StartMusicIfIdle();

    TKyvFXPictureList& pictures = PictureBox->GetPictureList();
    pictures.BeginUpdate();
    bool loaded = false;
    try {
        loaded = LoadCells();
    } catch (...) {
        PictureBox->SetTransEffect(fxtNone);
        pictures.EndUpdate();
        throw;
    }
    if (!loaded) {
        // Nothing new to show: end the update without a transition over the old pictures.
        PictureBox->SetTransEffect(fxtNone);
        pictures.EndUpdate();
        if (!groupsUsable)
            ShowNoPictures();
        else
            platform::Trace("TSMSaverForm::multiSwitchTimer - Exiting");
        return;
    }

    if (settings.UseTransitions)
        PictureBox->SetTransEffect(static_cast<TFXTransition>(transitionPool.draw()));
    ChooseCaptionAndSound(*Group());
    LoadingCap->hide();
    pictures.EndUpdate();
    platform::Trace("TSMSaverForm::multiSwitchTimer - Exiting");
}

// Fills every cell from the current group; false when the form closes meanwhile or no group with
// pictures is left.
bool TSMSaverForm::LoadCells()
{
    const int cells = PictureBox->GetPictureList().Count();
    int i = 0;
    while (i < cells) {
        if (Closing())
            return false;
        if (!FindGroupWithPictures())
            return false;
        const int group = currentGroup;
        if (LoadCell(i, *Group()))
            ++i;
        else
            i = 0;
        armed = true;
        QCoreApplication::processEvents();
        // A key or the group timer may have changed the group meanwhile: the cells start again from it.
        if (currentGroup != group)
            i = 0;
    }
    return !Closing();
}

bool TSMSaverForm::LoadCell(int cell, TSMGroup& group)
{
    const unsigned index = NextPictureIndex(group);
    cellIndices[static_cast<std::size_t>(cell)] = static_cast<int>(index);
    lastPictureIndex = static_cast<int>(index);
    const std::string path = group.GetPicture(index).GetFile();
    try {
        // Readers may decode large pictures smaller, but only where the picture is to be shrunk anyway.
        const bool shrinks = PictureBox->GetStretch() == fxShrinkOnly || PictureBox->GetStretch() == fxShrinkStretch;
        const QSize target = shrinks ? CellRect(cell, PictureBox->GetPictureRows(), PictureBox->GetPictureCols(),
                                                PictureBox->Width(), PictureBox->Height())
                                           .size()
                                     : QSize();
        const QImage picture = platform::LoadPicture(path, target);
        if (picture.isNull())
            throw platform::PictureLoadError(path + ": cannot read: empty picture");
        PictureBox->GetPictureList().SetPicture(cell, picture);
        return true;
    } catch (const std::exception&) {
        ReportErrorEvent(SMEventSource, SMEventErrorReadingFile, SMEventCategoryGeneral, path.c_str());
        group.RemoveItem(index, ltPictures);
        // The next picture has moved into the removed one's place; in order, it is the one to come.
        if (settings.DisplaySequence != 0)
            lastPictureIndex = static_cast<int>(index) - 1;
        return false;
    }
}

unsigned TSMSaverForm::NextPictureIndex(TSMGroup& group)
{
    if (settings.DisplaySequence != 0)
        return (static_cast<unsigned>(lastPictureIndex) + 1u) % group.Count(ltPictures);
    return group.RandomPicture();
}

void TSMSaverForm::ChooseCaptionAndSound(TSMGroup& group)
{
    const int cells = static_cast<int>(cellIndices.size());
    if (settings.ShowDescription && cells == 1)
        currentPicture.SetDescription(group.GetPicture(static_cast<unsigned>(cellIndices[0])).GetDescription());
    if (!settings.SoundEnabled || cells < 1)
        return;
    const int k = std::rand() % cells;
    std::string chosen = group.GetPicture(static_cast<unsigned>(cellIndices[static_cast<std::size_t>(k)])).GetSound();
    if (chosen == SMRandomSound)
        chosen = group.Count(ltSounds) > 0 ? group.GetSound(group.RandomSound()) : std::string();
    currentPicture.SetSound(chosen);
}

bool TSMSaverForm::MusicPlays() const
{
    return sound->MidiPlaying() || (sound->Mp3Usable() && sound->Mp3Playing());
}

void TSMSaverForm::StartMusicIfIdle()
{
    try {
        const TSMGroup* group = Group();
        if (!settings.SoundEnabled || !group || group->Count(ltMusic) == 0 || !sound->Mp3Usable() || MusicPlays())
            return;
        if (groupSwitchWaiting) {
            SetTimerOn(GroupTimer, true);
            NextGroup();
        }
        platform::Trace("TSMSaverForm::multiSwitchTimer: Loading music");
        PlayMusic();
    } catch (...) {
        // The switch goes on without music.
    }
}

void TSMSaverForm::PictureBoxTransitionStart()
{
    if (settings.ShowDescription)
        lblFilename->SetCaption(QString());
    if (settings.ShowClock)
        ClockLabel->hide();
}

void TSMSaverForm::PictureBoxTransitionStop()
{
    platform::Trace("TSMSaverForm::PictureBoxTransitionStop: Entering");
    PictureBox->SetTransEffect(fxtNone);
    if (settings.ShowDescription) {
        const std::string& description = currentPicture.GetDescription();
        if (!description.empty()) {
            lblFilename->SetCaption(QString::fromStdString(description));
            if (settings.DescHorz == 1)
                lblFilename->move(HalfRoundedDown(width() - lblFilename->width()), lblFilename->y());
            else if (settings.DescHorz == 2)
                lblFilename->move(width() - lblFilename->width(), lblFilename->y());
            lblFilename->show();
            lblFilename->repaint();
        } else {
            lblFilename->hide();
        }
    }
    ClockLabel->setVisible(settings.ShowClock);
    if (settings.SoundEnabled && FileExists(currentPicture.GetSound()))
        sound->PlaySound(currentPicture.GetSound());
    platform::Trace("TSMSaverForm::PictureBoxTransitionStop: Exiting");
}

void TSMSaverForm::GroupTimerTimer()
{
    if (MusicPlays()) {
        GroupTimer->stop();
        groupSwitchWaiting = true;
    } else {
        NextGroup();
    }
}

void TSMSaverForm::MidiPlayerNotify()
{
    platform::Trace("Entering TSMSaverForm::MidiPlayerNotify");
    if (ignoreNextMidiNotify) {
        ignoreNextMidiNotify = false;
    } else if (groupSwitchWaiting) {
        SetTimerOn(GroupTimer, true);
        NextGroup();
    } else if (!Closing()) {
        PlayMusic();
    }
}

void TSMSaverForm::PlayMusic()
{
    StopMusic();
    TSMGroup* group = Group();
    if (!group || group->Count(ltMusic) == 0)
        return;
    const std::string file = group->GetMusic(group->RandomMusic());
    if (!FileExists(file))
        return;
    const std::string extension = LowerExtension(file);
    if (extension == ".mid" || extension == ".rmi") {
        sound->OpenMidi(file);
        sound->SetMidiNotify(true);
        sound->PlayMidi();
    } else if (extension == ".mp3" && sound->Mp3Usable()) {
        sound->OpenMp3(file);
        sound->PlayMp3();
    }
}

void TSMSaverForm::StopMusic()
{
    if (sound->Mp3Usable()) {
        if (sound->Mp3Playing())
            sound->StopMp3();
        sound->CloseMp3();
    }
    if (sound->MidiPlaying()) {
        ignoreNextMidiNotify = true;
        sound->SetMidiNotify(false);
        sound->StopMidi();
        sound->CloseMidi();
        QCoreApplication::processEvents();
    }
}

void TSMSaverForm::FormShow()
{
    platform::Trace("TSMSaverForm::FormShow: Entering");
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
    activated = true;
    HideCursor();
    if (tmSwitch->isActive() || Closing() || switching)
        return;
    SetTimerOn(tmSwitch, true);
    SetTimerOn(GroupTimer, settings.SwitchGroups);
    multiSwitchTimer();
}

void TSMSaverForm::FormKeyHandler(int key)
{
    platform::Trace("TSMSaverForm::FormKeyHandler: Entering");
    switch (key) {
    case Qt::Key_Space:
        SetTimerOn(tmSwitch, paused);
        paused = !paused;
        if (!paused)
            multiSwitchTimer();
        break;
    case Qt::Key_PageDown:
        GroupTimer->stop();
        StopMusic();
        NextGroup();
        SetTimerOn(GroupTimer, true);
        [[fallthrough]];
    case Qt::Key_Right:
    case Qt::Key_Down:
        tmSwitch->stop();
        multiSwitchTimer();
        // A step while paused stays paused.
        SetTimerOn(tmSwitch, !paused && !Closing() && groupsUsable);
        break;
    default:
        close();
        break;
    }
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
    if (armed && !passwordDialogShowing) {
        const QPoint moved = QCursor::pos() - cursorReferencePoint;
        if (std::abs(moved.x()) + std::abs(moved.y()) > mouseThreshold)
            close();
    }
    platform::Trace("TSMSaverForm::FormMouseMove: Exiting");
}

void TSMSaverForm::FormClose()
{
    if (closed)
        return;
    closed = true;
    closing = true;
    tmSwitch->stop();
    GroupTimer->stop();
    PictureBox->Cancel();
    if (settings.LastAsWP)
        SaveWallpaper();
    Guarded("TSMSaverForm::FormClose", [this] { WriteLastDisplayed(); });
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
    } catch (...) {
        QMessageBox::critical(this, QApplication::applicationDisplayName(),
                              QStringLiteral("Unable to set the picture as your wallpaper"));
    }
}

void TSMSaverForm::WriteLastDisplayed()
{
    platform::Registry registry;
    if (!registry.OpenKey(SMRegistryKey, true))
        return;
    registry.WriteInteger("LastDisplayed", lastPictureIndex);
    registry.WriteInteger("LastGroup", currentGroup);
    registry.CloseKey();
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
        Guarded("TSMSaverForm::FormActivate", [this] { FormActivate(); });
    return TSaverForm::event(event);
}

void TSMSaverForm::showEvent(QShowEvent* event)
{
    TSaverForm::showEvent(event);
    Guarded("TSMSaverForm::FormShow", [this] { FormShow(); });
    // Some window systems never activate a window that asked for it; the show starts all the same.
    QTimer::singleShot(ActivationGraceMs, this, [this] {
        if (!activated)
            Guarded("TSMSaverForm::FormActivate", [this] { FormActivate(); });
    });
}

void TSMSaverForm::closeEvent(QCloseEvent* event)
{
    TSaverForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    Guarded("TSMSaverForm::FormClose", [this] { FormClose(); });
    // Deleting the form now would pull it from under a switch or transition still on the stack.
    if (busyDepth > 0 && testAttribute(Qt::WA_DeleteOnClose)) {
        setAttribute(Qt::WA_DeleteOnClose, false);
        deleteWhenIdle = true;
    }
}

void TSMSaverForm::resizeEvent(QResizeEvent* event)
{
    TSaverForm::resizeEvent(event);
    PictureBox->setGeometry(rect());
    CentreLoadingCaption();
}

void TSMSaverForm::keyPressEvent(QKeyEvent* event)
{
    Guarded("TSMSaverForm::FormKeyHandler", [&] { FormKeyHandler(event->key()); });
}

void TSMSaverForm::mousePressEvent(QMouseEvent*)
{
    Guarded("TSMSaverForm::FormMouseBtnHandler", [this] { FormMouseBtnHandler(); });
}

void TSMSaverForm::mouseReleaseEvent(QMouseEvent*)
{
    Guarded("TSMSaverForm::FormMouseBtnHandler", [this] { FormMouseBtnHandler(); });
}

void TSMSaverForm::mouseMoveEvent(QMouseEvent*)
{
    Guarded("TSMSaverForm::FormMouseMove", [this] { FormMouseMove(); });
}
