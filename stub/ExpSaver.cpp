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
// picture again, Page Down closes, the mouse closes from the first movement on, a picture that cannot be
// decoded leaves its cell empty and a transition hides the caption.
const TSlideShowRules OstrelRules{true, true, false, true, true};

} // namespace

TExpSaverForm::TExpSaverForm(QWidget* owner, const std::string& saverFile, const QString& optionsFile,
                             std::uint32_t seed)
    : TSaverForm(owner),
      picViewer_(new TKyvFXImage(this)),
      loadLabel_(new QLabel(QStringLiteral("Loading..."), this)),
      descLabel_(new TKyv3DLabel(this)),
      clockLabel_(new TKyv3DClockLabel(this)),
      labels_(*descLabel_, *clockLabel_, OstrelRules),
      options_(optionsFile.isEmpty() ? TSaverOptions() : TSaverOptions(optionsFile))
{
    platform::PassStep("form");
    BuildComponents();
    if (saverFile.empty())
        loader_.Load();
    else
        loader_.Load(saverFile);
    ApplyPictureBox(*picViewer_, loader_.Looks(), true);
    ApplyLabelLooks(loader_.Looks(), descLabel_, clockLabel_);
    descLabel_->Loaded();
    // The clock is placed by the width of its text.
    clockLabel_->TimerFunc();
    clockLabel_->Loaded();

    const TSMExportSettings& snapshot = loader_.Settings();
    TakeSnapshotDefaults(options_, snapshot);
    options_.Load();
    platform::PassStep("options");
    EnforceSnapshot(options_, snapshot);

    if (seed == 0)
        seed = platform::NewSeed();
    source_ = std::make_unique<TSaverFileSource>(loader_, seed);
    slideShow_ = std::make_unique<TSlideShow>(*source_, *picViewer_, OstrelRules, platform::DeriveSeed(seed, 2));
    slideShow_->OnSwitchStart = [this] { labels_.SwitchStarts(); };
    slideShow_->OnLoaded = [this] {
        platform::PassStep("loaded");
        loadLabel_->hide();
    };
    connect(&slideShow_->SwitchTimer(), &QTimer::timeout, this, &TExpSaverForm::SwitchTimerTimer);
    slideShow_->Setup(ShowOptions());
    options_.UseTransitions = slideShow_->UseTransitions();
    labels_.Setup(loader_.Looks(), slideShow_->Options());
    labels_.Place(size());
}

TExpSaverForm::~TExpSaverForm()
{
    slideShow_->Close();
}

void TExpSaverForm::BuildComponents()
{
    setFont(QFont(QStringLiteral("Arial")));

    picViewer_->SetPosition(fxCentered);
    picViewer_->SetStretch(fxShrinkStretch);
    picViewer_->SetProcessMessages(true);
    picViewer_->GetGradient().GetColors().Clear();
    picViewer_->GetGradient().GetColors().AddColor(platform::clBtnFace);
    if (picViewer_->GetPictureList().Count() == 0)
        picViewer_->GetPictureList().Add();
    picViewer_->OnMouseDown = [this](TKyvFXImage&, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        FormMouseBtnHandler();
    };
    picViewer_->OnMouseUp = picViewer_->OnMouseDown;
    picViewer_->OnMouseMove = [this](TKyvFXImage&, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
        FormMouseMove(QCursor::pos());
    };
    picViewer_->OnTransitionStart = [this](TKyvFXImageCore&) { PicViewerTransitionStart(); };
    picViewer_->OnTransitionStop = [this](TKyvFXImageCore&) { PicViewerTransitionStop(); };

    loadLabel_->setAlignment(Qt::AlignCenter);
    QFont loadFont(QStringLiteral("Arial"));
    loadFont.setPixelSize(24);
    loadFont.setBold(true);
    loadFont.setItalic(true);
    loadLabel_->setFont(loadFont);
    loadLabel_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    loadLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    descLabel_->SetAlignment(taCenter);
    descLabel_->SetShowAccelChar(false);
    descLabel_->hide();
    descLabel_->SetDepthColor(platform::clBtnHighlight);
    descLabel_->SetDepthSize(1);
    clockLabel_->SetDepthColor(platform::clBtnHighlight);
    clockLabel_->SetDepthSize(1);
    clockLabel_->hide();
    for (TKyvCustom3DLabel* label : {static_cast<TKyvCustom3DLabel*>(descLabel_),
                                     static_cast<TKyvCustom3DLabel*>(clockLabel_)}) {
        connect(label, &TKyvCustom3DLabel::OnMouseDown, this, [this] { FormMouseBtnHandler(); });
        connect(label, &TKyvCustom3DLabel::OnMouseUp, this, [this] { FormMouseBtnHandler(); });
        connect(label, &TKyvCustom3DLabel::OnMouseMove, this, [this] { FormMouseMove(QCursor::pos()); });
        label->setMouseTracking(true);
    }
    setMouseTracking(true);
    picViewer_->setGeometry(rect());
    loadLabel_->setGeometry(rect());
}

TSlideShowOptions TExpSaverForm::ShowOptions() const
{
    const TSMExportSettings& snapshot = loader_.Settings();
    TSlideShowOptions options{.DisplayTime = options_.DisplayTime,
                              .DisplayOrder = options_.DisplayOrder,
                              .LastDisplayed = options_.LastDisplayed,
                              .ShowCaption = options_.DisplayDescription,
                              .ShowClock = options_.DisplayClock,
                              // The snapshot may allow no transitions, whatever the user chose.
                              .UseTransitions = options_.UseTransitions && snapshot.UseTransitions != 0};
    std::copy(std::begin(snapshot.TransBits), std::end(snapshot.TransBits), options.TransBits.begin());
    return options;
}

void TExpSaverForm::resizeEvent(QResizeEvent* event)
{
    TSaverForm::resizeEvent(event);
    picViewer_->setGeometry(rect());
    loadLabel_->setGeometry(rect());
    labels_.Place(size());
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
    if (passwordVerified || !slideShow_->Start())
        return;
    WatchTerminationSignals();
    slideShow_->StopLoadsWhen(TerminationRequestFlag());
    platform::PassStep("show started");
    SwitchTimerTimer();
}

void TExpSaverForm::SwitchTimerTimer()
{
    showStarted_ = true;
    HideCursor();
    TBusyScope busy(*this);
    RunGuarded([this] { slideShow_->Switch(); });
}

void TExpSaverForm::PicViewerTransitionStart()
{
    platform::PassStep("transition");
    labels_.TransitionStarts();
}

void TExpSaverForm::PicViewerTransitionStop()
{
    picViewer_->SetTransEffect(fxtNone);
    labels_.ChangeShown(QString::fromStdString(slideShow_->Caption()), size());
    // The clock stays above the caption, which was raised to show.
    clockLabel_->raise();
}

void TExpSaverForm::FormKeyDown(int key)
{
    TBusyScope busy(*this);
    RunGuarded([this, key] {
        if (slideShow_->Key(key) == TSlideShow::TKeyResult::Close)
            close();
    });
}

void TExpSaverForm::FormMouseMove(const QPoint& globalPosition)
{
    HideCursor();
    if (slideShow_->MouseMoveCloses(globalPosition - cursorReferencePoint, mouseThreshold, passwordDialogShowing))
        close();
}

void TExpSaverForm::FormMouseBtnHandler() { close(); }

void TExpSaverForm::keyPressEvent(QKeyEvent* event) { FormKeyDown(event->key()); }

void TExpSaverForm::mousePressEvent(QMouseEvent*) { FormMouseBtnHandler(); }

void TExpSaverForm::mouseReleaseEvent(QMouseEvent*) { FormMouseBtnHandler(); }

void TExpSaverForm::mouseMoveEvent(QMouseEvent* event) { FormMouseMove(event->globalPosition().toPoint()); }

void TExpSaverForm::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    TSaverForm::closeEvent(event);
    if (!event->isAccepted())
        return;
    closing_ = true;
    platform::PassStep("closing");
    slideShow_->Close();
    // Only a show that has switched has a place to remember. A saver in a folder the user cannot write to still
    // closes quietly.
    if (showStarted_) {
        options_.LastDisplayed = slideShow_->LastIndex();
        RunGuarded([this] { options_.SaveLastDisplayed(); }, DropError());
    }
    ReleaseTerminationSignals();
    platform::PassStep("remembered");
}
