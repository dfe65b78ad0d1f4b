/*
 * Holds the state that the settings dialog's pages share and routes its message boxes through the
 * replaceable prompts. The constructor keeps the references it is given and fills the file mask of
 * each list kind. AskLeavingDuringExport marks its question as open while it waits, so
 * WithdrawExitQuestion closes only that question. Two local painters draw the sample pictures that
 * LoadSampleBitmaps stores.
 */
#include "saver/SMConfigImpl.h"

#include <QPainter>
#include <QPainterPath>

#include "piclib/SMLPicFolder.h"

namespace {

// A sunset over the sea.
QImage DrawSampleOne()
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(40, 30, 110));
    sky.setColorAt(1, QColor(250, 140, 60));
    painter.fillRect(0, 0, 320, 150, sky);
    painter.setBrush(QColor(255, 220, 90));
    painter.setPen(Qt::NoPen);
    // The sun's centre sits on the horizon at y 150, so the sea filled next covers its lower half.
    painter.drawEllipse(QPointF(160, 150), 45, 45);
    QLinearGradient sea(0, 150, 0, 240);
    sea.setColorAt(0, QColor(30, 70, 130));
    sea.setColorAt(1, QColor(10, 25, 60));
    painter.fillRect(0, 150, 320, 90, sea);
    return image;
}

// Green hills under a blue sky.
QImage DrawSampleTwo()
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(90, 160, 235));
    sky.setColorAt(1, QColor(210, 235, 255));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    // The far hill is filled before the near one, so the darker near hill overlaps it where they
    // meet.
    QPainterPath far;
    far.moveTo(0, 170);
    far.cubicTo(80, 110, 160, 150, 320, 120);
    far.lineTo(320, 240);
    far.lineTo(0, 240);
    painter.fillPath(far, QColor(70, 140, 60));
    QPainterPath near;
    near.moveTo(0, 210);
    near.cubicTo(120, 160, 220, 230, 320, 190);
    near.lineTo(320, 240);
    near.lineTo(0, 240);
    painter.fillPath(near, QColor(40, 100, 35));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(80, 50), 30, 14);
    painter.drawEllipse(QPointF(105, 45), 24, 16);
    return image;
}

} // namespace

QImage SampleBitmap(int index)
{
    // Any index other than 0 draws the hills: 1, -1 and 7 all give the same picture.
    return index == 0 ? DrawSampleOne() : DrawSampleTwo();
}

TSMConfigFormImpl::TSMConfigFormImpl(TSMRegistry& settings, TSMPictureList& pictures, TSMConfigPrompts& prompts,
                                     QWidget& dialog, QProgressBar& searchAnim, TKyvUserInformation& userInfo)
    : settings_(settings)
    , pictures_(pictures)
    , prompts_(prompts)
    , dialog_(dialog)
    , searchAnim_(searchAnim)
    , userInfo_(userInfo)
{
    const TSMFileMasks masks = BuildFileMasks();
    fileMasks[0] = JoinMasks(masks.Pictures);
    fileMasks[1] = JoinMasks(masks.Sounds);
    fileMasks[2] = JoinMasks(masks.Music);
    // Slot 3 holds the picture mask until BuildCombinedMask joins all three kinds into it.
    fileMasks[3] = fileMasks[0];
}

QMessageBox::StandardButton TSMConfigFormImpl::Ask(
    QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) const
{
    return prompts_.Ask(icon, text, buttons);
}

QMessageBox::StandardButton TSMConfigFormImpl::AskLeavingDuringExport()
{
    // The flag stays set for as long as Ask blocks, and it is cleared whether the user answered or
    // the box was withdrawn.
    exitQuestionOpen_ = true;
    const QMessageBox::StandardButton answer = Ask(QMessageBox::Question,
        QStringLiteral("Export in progress. Are you sure you want to exit?"), QMessageBox::Ok | QMessageBox::Cancel);
    exitQuestionOpen_ = false;
    return answer;
}

void TSMConfigFormImpl::WithdrawExitQuestion()
{
    // CloseQuestion may be left empty in the prompts, and calling an empty std::function throws
    // bad_function_call.
    if (exitQuestionOpen_ && prompts_.CloseQuestion)
        prompts_.CloseQuestion();
}

void TSMConfigFormImpl::BuildCombinedMask()
{
    fileMasks[3] = fileMasks[0] + ";" + fileMasks[1] + ";" + fileMasks[2];
}

void TSMConfigFormImpl::LoadSampleBitmaps()
{
    sampleBitmaps[0] = SampleBitmap(0);
    sampleBitmaps[1] = SampleBitmap(1);
}
