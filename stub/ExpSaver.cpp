#include "stub/ExpSaver.h"
#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvGradientUtil.h"
#include "saverbase/ExceptionBox.h"
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int orderFromLast = 2;
constexpr int labelMargin = 8;

std::uint32_t ClockSeed() { return static_cast<std::uint32_t>(std::time(nullptr)); }

} // namespace

TExpSaverForm::TExpSaverForm(QWidget* owner, const std::string& saverFile, const QString& optionsFile)
    : TSaverForm(owner),
      FPicViewer(new TKyvFXImage(this)),
      FLoadLabel(new QLabel(QStringLiteral("Loading..."), this)),
      FDescLabel(new TKyv3DLabel(this)),
      FClockLabel(new TKyv3DClockLabel(this)),
      FSwitchTimer(new QTimer(this)),
      FOptions(optionsFile.isEmpty() ? TSaverOptions() : TSaverOptions(optionsFile)),
      FTransitionPool(0, ClockSeed())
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

    FSwitchTimer->setInterval(5000);
    connect(FSwitchTimer, &QTimer::timeout, this, &TExpSaverForm::SwitchTimerTimer);
    setMouseTracking(true);
    FPicViewer->setGeometry(rect());
    FLoadLabel->setGeometry(rect());

    if (saverFile.empty())
        FLoader.Load();
    else
        FLoader.Load(saverFile);
    FLoader.ApplySettings(FPicViewer, FDescLabel, FClockLabel, true);
    FDescLabel->Loaded();
    // The clock is placed by the width of its text.
    FClockLabel->TimerFunc();
    FClockLabel->Loaded();
    PlaceLabels();

    const TSMExportSettings& snapshot = FLoader.Settings();
    TakeSnapshotDefaults(FOptions, snapshot);
    FOptions.Load();
    // A display time outside what the settings dialog offers would stop the show or spin it.
    FSwitchTimer->setInterval(std::clamp(FOptions.DisplayTime, 1, 300) * 1000);
    if (FOptions.DisplayOrder == orderFromLast)
        FCurrentIndex = static_cast<int>(static_cast<std::uint32_t>(FOptions.LastDisplayed) - 1u);

    if (snapshot.UseTransitions == 0) {
        FOptions.UseTransitions = false;
    } else if (FOptions.UseTransitions) {
        for (int n = 1; n <= FXLastTransition; ++n)
            if (snapshot.TransBits[(n - 1) / 8] & (1u << ((n - 1) % 8)))
                FTransitionPool.Add(static_cast<std::uint32_t>(n));
        FOptions.UseTransitions = FTransitionPool.Count() > 0;
    }
    EnforceSnapshot(FOptions, snapshot);
}

TExpSaverForm::~TExpSaverForm()
{
    FSwitchTimer->stop();
    FPicViewer->Cancel();
}

void TExpSaverForm::PlaceLabels()
{
    const TSMExportSettings& snapshot = FLoader.Settings();
    FDescLabel->move(FDescLabel->x(), snapshot.FontPos ? labelMargin : height() - FDescLabel->height() - labelMargin);
    FClockLabel->move(FClockLabel->x(),
                      snapshot.ClockPos ? labelMargin : height() - FClockLabel->height() - labelMargin);
    PlaceHorizontally(FDescLabel, snapshot.DescHorz, true);
    PlaceHorizontally(FClockLabel, snapshot.ClockHorz, true);
}

void TExpSaverForm::PlaceHorizontally(QWidget* widget, int place, bool setAlignment)
{
    auto* label = static_cast<TKyvCustom3DLabel*>(widget);
    switch (place) {
    case 0:
        label->move(2, label->y());
        if (setAlignment)
            label->SetAlignment(taLeftJustify);
        break;
    case 1:
        label->move((width() - label->width()) / 2, label->y());
        if (setAlignment)
            label->SetAlignment(taCenter);
        break;
    case 2:
        label->move(width() - label->width(), label->y());
        if (setAlignment)
            label->SetAlignment(taRightJustify);
        break;
    default:
        break;
    }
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
    HideCursor();
    cursorReferencePoint = QCursor::pos();
}

void TExpSaverForm::FormActivate()
{
    HideCursor();
    if (FActivated || FClosing)
        return;
    FActivated = true;
    if (FLoader.Count() > 0)
        FSwitchTimer->start();
    QCoreApplication::processEvents();
    if (FSwitchTimer->isActive())
        SwitchTimerTimer();
}

void TExpSaverForm::SwitchTimerTimer()
{
    if (!FOrder) {
        FOrder = std::make_unique<TSlideOrder>(FLoader.Count(), FOptions.DisplayOrder, FOptions.LastDisplayed,
                                               FOrderSeed != 0 ? FOrderSeed : ClockSeed());
    }
    HideCursor();
    if (FLoader.Count() == 0)
        return;
    // A tick that arrives while the pictures of a switch load or a change plays waits for the next one.
    if (FSwitching || FClosing || FPicViewer->GetTransInProgress() || passwordVerified)
        return;
    FSwitching = true;
    try {
        Switch();
    } catch (const std::exception& error) {
        FSwitching = false;
        ShowExceptionBox(error);
        return;
    }
    FSwitching = false;
}

void TExpSaverForm::Switch()
{
    FPicViewer->BeginUpdate();
    FDescLabel->hide();
    FClockLabel->hide();
    TKyvFXPictureList& pictures = FPicViewer->GetPictureList();
    for (int i = 0; i < pictures.Count(); ++i) {
        const int index = FOrder->Next();
        try {
            FLoader.LoadPicture(index, pictures.Items(i));
        } catch (const std::exception&) {
            // A picture its reader cannot decode leaves its cell empty; the show goes on.
            pictures.Items(i).SetPicture(QImage());
        }
        FCurrentIndex = index;
    }
    if (FOptions.UseTransitions && FTransitionPool.Count() > 0)
        FPicViewer->SetTransEffect(static_cast<TFXTransition>(FTransitionPool.Next()));
    FLoadLabel->hide();
    FPicViewer->EndUpdate();
}

void TExpSaverForm::PicViewerTransitionStop()
{
    FPicViewer->SetTransEffect(fxtNone);
    if (FOptions.DisplayDescription && FPicViewer->GetPictureList().Count() == 1) {
        FDescLabel->SetCaption(FLoader.GetName(FCurrentIndex));
        const int place = FLoader.Settings().DescHorz;
        if (place == 1 || place == 2)
            PlaceHorizontally(FDescLabel, place, false);
        FDescLabel->setVisible(!FDescLabel->Caption().isEmpty());
        FDescLabel->raise();
        FDescLabel->repaint();
    }
    FClockLabel->setVisible(FOptions.DisplayClock);
    FClockLabel->raise();
}

void TExpSaverForm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_Space:
        FSwitchTimer->stop();
        if (FPaused && FLoader.Count() > 0)
            FSwitchTimer->start();
        FPaused = !FPaused;
        if (!FPaused)
            SwitchTimerTimer();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        FSwitchTimer->stop();
        SwitchTimerTimer();
        if (FLoader.Count() > 0 && !FClosing)
            FSwitchTimer->start();
        break;
    default:
        close();
        break;
    }
}

void TExpSaverForm::FormMouseMove(const QPoint& globalPosition)
{
    HideCursor();
    if (passwordDialogShowing)
        return;
    const QPoint moved = globalPosition - cursorReferencePoint;
    if (std::abs(moved.x()) + std::abs(moved.y()) > mouseThreshold)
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
    FSwitchTimer->stop();
    FPicViewer->Cancel();
    FOptions.LastDisplayed = FCurrentIndex;
    try {
        FOptions.SaveLastDisplayed();
    } catch (const std::exception&) {
        // A saver in a folder the user cannot write to still closes quietly.
    }
}
