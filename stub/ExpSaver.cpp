#include "stub/ExpSaver.h"
#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvGradientUtil.h"
#include "platform/RandomSeed.h"
#include "platform/StepGate.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/HandlerGuard.h"
#include "saverbase/SlideLabels.h"
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace {

// Where the exported saver's show differs from Slidemere's: from the last displayed picture it shows that
// picture again, Page Down closes, the mouse closes from the first movement on and a picture that cannot
// be decoded leaves its cell empty.
const TSlideShowRules OstrelRules{true, true, false, true};

} // namespace

TExpSaverForm::TExpSaverForm(QWidget* owner, const std::string& saverFile, const QString& optionsFile,
                             std::uint32_t seed)
    : TSaverForm(owner),
      FPicViewer(new TKyvFXImage(this)),
      FLoadLabel(new QLabel(QStringLiteral("Loading..."), this)),
      FDescLabel(new TKyv3DLabel(this)),
      FClockLabel(new TKyv3DClockLabel(this)),
      FOptions(optionsFile.isEmpty() ? TSaverOptions() : TSaverOptions(optionsFile))
{
    platform::PassStep("form");
    BuildComponents();
    if (saverFile.empty())
        FLoader.Load();
    else
        FLoader.Load(saverFile);
    ApplyPictureBox(*FPicViewer, FLoader.Settings(), OstrelLooks, true);
    ApplyLabelLooks(FLoader.Settings(), FDescLabel, FClockLabel);
    FDescLabel->Loaded();
    // The clock is placed by the width of its text.
    FClockLabel->TimerFunc();
    FClockLabel->Loaded();
    PlaceLabels();

    const TSMExportSettings& snapshot = FLoader.Settings();
    TakeSnapshotDefaults(FOptions, snapshot);
    FOptions.Load();
    platform::PassStep("options");
    if (snapshot.UseTransitions == 0)
        FOptions.UseTransitions = false;
    EnforceSnapshot(FOptions, snapshot);

    if (seed == 0)
        seed = platform::NewSeed();
    FSource = std::make_unique<TSaverFileSource>(FLoader, seed);
    FSlideShow = std::make_unique<TSlideShow>(*FSource, *FPicViewer, OstrelRules, platform::DeriveSeed(seed, 2));
    FSlideShow->OnSwitchStart = [this] { HideLabels(); };
    FSlideShow->OnLoaded = [this] {
        platform::PassStep("loaded");
        FLoadLabel->hide();
    };
    connect(&FSlideShow->SwitchTimer(), &QTimer::timeout, this, &TExpSaverForm::SwitchTimerTimer);
    FSlideShow->Setup(ShowOptions());
    FOptions.UseTransitions = FSlideShow->UseTransitions();
}

TExpSaverForm::~TExpSaverForm()
{
    FSlideShow->Close();
}

void TExpSaverForm::BuildComponents()
{
    setFont(QFont(QStringLiteral("Arial")));

    FPicViewer->SetPosition(fxCentered);
    FPicViewer->SetStretch(fxShrinkStretch);
    FPicViewer->SetProcessMessages(true);
    FPicViewer->GetGradient().GetColors().Clear();
    FPicViewer->GetGradient().GetColors().AddColor(platform::clBtnFace);
    if (FPicViewer->GetPictureList().Count() == 0)
        FPicViewer->GetPictureList().Add();
    FPicViewer->OnMouseDown = [this](TKyvFXImage&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        FormMouseBtnHandler();
    };
    FPicViewer->OnMouseUp = FPicViewer->OnMouseDown;
    FPicViewer->OnMouseMove = [this](TKyvFXImage&, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        FormMouseMove(QCursor::pos());
    };
    FPicViewer->OnTransitionStart = [this](TKyvFXImageCore&) { PicViewerTransitionStart(); };
    FPicViewer->OnTransitionStop = [this](TKyvFXImageCore&) { PicViewerTransitionStop(); };

    FLoadLabel->setAlignment(Qt::AlignCenter);
    QFont loadFont(QStringLiteral("Arial"));
    loadFont.setPixelSize(24);
    loadFont.setBold(true);
    loadFont.setItalic(true);
    FLoadLabel->setFont(loadFont);
    FLoadLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    FLoadLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    FDescLabel->SetAlignment(taCenter);
    FDescLabel->SetShowAccelChar(false);
    FDescLabel->hide();
    FDescLabel->SetDepthColor(platform::clBtnHighlight);
    FDescLabel->SetDepthSize(1);
    FClockLabel->SetDepthColor(platform::clBtnHighlight);
    FClockLabel->SetDepthSize(1);
    FClockLabel->hide();
    for (TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(FDescLabel),
                                     static_cast<TKyvCustom3DLabel*>(FClockLabel)}) {
        connect(label, &TKyvCustom3DLabel::OnMouseDown, this, [this] { FormMouseBtnHandler(); });
        connect(label, &TKyvCustom3DLabel::OnMouseUp, this, [this] { FormMouseBtnHandler(); });
        connect(label, &TKyvCustom3DLabel::OnMouseMove, this, [this] { FormMouseMove(QCursor::pos()); });
        label->setMouseTracking(true);
    }
    setMouseTracking(true);
    FPicViewer->setGeometry(rect());
    FLoadLabel->setGeometry(rect());
}

TSlideShowOptions TExpSaverForm::ShowOptions() const
{
    const TSMExportSettings& snapshot = FLoader.Settings();
    TSlideShowOptions options;
    options.DisplayTime = FOptions.DisplayTime;
    options.DisplayOrder = FOptions.DisplayOrder;
    options.LastDisplayed = FOptions.LastDisplayed;
    options.ShowCaption = FOptions.DisplayDescription;
    options.UseTransitions = FOptions.UseTransitions;
    std::copy(std::begin(snapshot.TransBits), std::end(snapshot.TransBits), options.TransBits.begin());
    return options;
}

void TExpSaverForm::PlaceLabels()
{
    const TSMExportSettings& snapshot = FLoader.Settings();
    PlaceLabel(*FDescLabel, size(), snapshot.FontPos != 0, snapshot.DescHorz);
    PlaceLabel(*FClockLabel, size(), snapshot.ClockPos != 0, snapshot.ClockHorz);
}

void TExpSaverForm::resizeEvent(QResizeEvent* event)
{
    TSaverForm::resizeEvent(event);
    FPicViewer->setGeometry(rect());
    FLoadLabel->setGeometry(rect());
    PlaceLabels();
}

void TExpSaverForm::showEvent(QShowEvent* event)
{
    TSaverForm::showEvent(event);
    FormShow();
    // Where no window manager hands out activation the show still starts.
    QTimer::singleShot(0, this, [this] { FormActivate(); });
}

bool TExpSaverForm::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return TSaverForm::event(event);
}

void TExpSaverForm::FormShow()
{
    platform::PassStep("shown");
    HideCursor();
    cursorReferencePoint = QCursor::pos();
}

void TExpSaverForm::FormActivate()
{
    HideCursor();
    if (passwordVerified || !FSlideShow->Start())
        return;
    WatchTerminationSignals();
    platform::PassStep("show started");
    SwitchTimerTimer();
}

void TExpSaverForm::SwitchTimerTimer()
{
    showStarted_ = true;
    HideCursor();
    TBusyScope busy(*this);
    RunGuarded([this] { FSlideShow->Switch(); });
}

void TExpSaverForm::PicViewerTransitionStart()
{
    platform::PassStep("transition");
    HideLabels();
}

void TExpSaverForm::HideLabels()
{
    FDescLabel->hide();
    FClockLabel->hide();
}

void TExpSaverForm::PicViewerTransitionStop()
{
    FPicViewer->SetTransEffect(fxtNone);
    if (FOptions.DisplayDescription && FSlideShow->CellIndices().size() == 1)
        ShowCaption(*FDescLabel, QString::fromStdString(FSlideShow->Caption()), size(), FLoader.Settings().FontPos != 0,
                    FLoader.Settings().DescHorz);
    FClockLabel->setVisible(FOptions.DisplayClock);
    FClockLabel->raise();
}

void TExpSaverForm::FormKeyDown(int key)
{
    TBusyScope busy(*this);
    RunGuarded([this, key] {
        if (FSlideShow->Key(key) == TSlideShow::TKeyResult::Close)
            close();
    });
}

void TExpSaverForm::FormMouseMove(const QPoint& globalPosition)
{
    HideCursor();
    if (FSlideShow->MouseMoveCloses(globalPosition - cursorReferencePoint, mouseThreshold, passwordDialogShowing))
        close();
}

void TExpSaverForm::FormMouseBtnHandler() { close(); }

void TExpSaverForm::keyPressEvent(QKeyEvent* event) { FormKeyDown(event->key()); }

void TExpSaverForm::mousePressEvent(QMouseEvent*) { FormMouseBtnHandler(); }

void TExpSaverForm::mouseReleaseEvent(QMouseEvent*) { FormMouseBtnHandler(); }

void TExpSaverForm::mouseMoveEvent(QMouseEvent* event) { FormMouseMove(event->globalPosition().toPoint()); }

void TExpSaverForm::closeEvent(QCloseEvent* event)
{
    if (FClosing) {
        event->accept();
        return;
    }
    TSaverForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    FClosing = true;
    platform::PassStep("closing");
    FSlideShow->Close();
    // Only a show that has switched has a place to remember. A saver in a folder the user cannot write to still
    // closes quietly.
    if (showStarted_) {
        FOptions.LastDisplayed = FSlideShow->LastIndex();
        RunGuarded([this] { FOptions.SaveLastDisplayed(); }, DropError());
    }
    ReleaseTerminationSignals();
    platform::PassStep("remembered");
}
