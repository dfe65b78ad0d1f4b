#include "saver/PicturePreview.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <chrono>
#include <filesystem>
#include <future>

#include "components/KyvFXImage.h"
#include "components/KyvFXPictureCut.h"
#include "piclib/SMLPicture.h"
#include "piclib/SMReg.h"
#include "pictures/PictureReaders.h"
#include "platform/SaverServices.h"
#include "platform/ShellFolders.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/BusyCursor.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"

namespace {

const char* const wallpaperFileName = "Slidemere Wallpaper.bmp";

// The image's one cell, which the cutter places the picture in.
void EnsureCell(TKyvFXImageCore& image)
{
    if (image.GetPictureList().Count() == 0)
        image.GetPictureList().Add();
}

} // namespace

TPicturePreview::TPicturePreview(TSMConfigFormImpl& dialog, QWidget* parent)
    : QObject(parent)
    , dialog_(dialog)
{
    imgPreview = new TKyvFXImage(parent);
    imgPreview->setFixedSize(200, 150);
    imgPreview->SetPosition(fxCentered);
    imgPreview->SetStretch(fxShrinkOnly);
    imgPreview->SetProcessMessages(true);
    imgPreview->SetColor(platform::clBtnFace);
    lblSize = new QLabel(parent);
    lblSize->setAlignment(Qt::AlignCenter);
    WallpaperBtn = new QPushButton(QStringLiteral("Set as Wallpaper"), parent);
    WallpaperBtn->setToolTip(QStringLiteral("Set your wallpaper to the selected picture"));
    ConnectGuarded(WallpaperBtn, &QPushButton::clicked, this, [this] { WallpaperBtnClick(WallpaperBtn); });
}

bool TPicturePreview::InTransition() const
{
    return imgPreview->GetTransInProgress();
}

void TPicturePreview::SetPictureView(bool pictureView)
{
    pictureView_ = pictureView;
}

void TPicturePreview::ShowLooks()
{
    const TDisplayLooks looks = LooksOf(dialog_.Settings());
    ApplyGradient(*imgPreview, looks);
    ApplyFrame(*imgPreview, looks);
    ApplyStretch(*imgPreview, looks);
}

void TPicturePreview::ClearPreview()
{
    imgPreview->SetPicture(QImage());
    // The size belongs to the picture that was shown; left alone it would describe the empty preview.
    lblSize->clear();
    previewedFile_.clear();
    EnableWallpaperButton();
}

void TPicturePreview::EnableWallpaperButton()
{
    // Only a picture on show can become the wallpaper; the empty preview is no picture.
    WallpaperBtn->setEnabled(pictureView_ && imgPreview->PictureLoaded());
}

// The picture is loaded no larger than the preview shows it. The decoding thread only chooses the picture's
// place, on a copy of the image's generator; everything else of the image stays on this thread.
void TPicturePreview::PreviewFile(const QString& path)
{
    if (!dialog_.Settings().Preview || path.toStdString() == previewedFile_)
        return;
    const BusyCursor busy;
    const std::string file = path.toStdString();
    previewedFile_ = file;
    EnsureCell(*imgPreview);
    TFXGenerator generator = imgPreview->Generator();
    TFXCellCutter cutter(imgPreview->GetPictureList(), generator);
    TFXCellPlan plan = cutter.Plan(0, imgPreview->Layout());
    const pictures::PictureTarget target = plan.Target();
    QSize pictureSize;
    std::future<QImage> decoding = std::async(std::launch::async, [file, target, part = plan.Part(), &pictureSize] {
        return pictures::LoadPicture(file, target, part, &pictureSize);
    });
    const QPointer<TPicturePreview> alive(this);
    while (decoding.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        PreviewProgress();
        if (!alive)
            return;
    }
    // Another file was pointed at while this one decoded; the preview shows that one.
    if (previewedFile_ != file)
        return;
    try {
        const QImage picture = decoding.get();
        lblSize->setText(QStringLiteral("%1 X %2").arg(pictureSize.width()).arg(pictureSize.height()));
        cutter.Place(plan, picture);
        imgPreview->Generator() = generator;
    } catch (...) {
        imgPreview->SetPicture(QImage());
        lblSize->setText(QStringLiteral("Error loading picture"));
    }
    EnableWallpaperButton();
}

void TPicturePreview::PreviewProgress()
{
    QCoreApplication::processEvents();
    QThread::msleep(10);
}

void TPicturePreview::WallpaperBtnClick(QObject*)
{
    const TSMRegistry& settings = dialog_.Settings();
    const BusyCursor busy;
    try {
        TKyvFXImageCore wallpaper;
        wallpaper.BeginUpdate();
        const QSize screen
            = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
        wallpaper.Resize(screen.width(), screen.height());
        // The wallpaper is centred whatever position the pictures of the show take.
        TDisplayLooks looks = LooksOf(settings);
        looks.PicturePosition = fxCentered;
        ApplyStretch(wallpaper, looks);
        ApplyGradient(wallpaper, looks);
        ApplyFrame(wallpaper, looks);
        // The preview holds the picture at its own small size: the wallpaper loads it again for the screen.
        EnsureCell(wallpaper);
        TFXCellCutter cutter(wallpaper.GetPictureList(), wallpaper.Generator());
        TFXCellPlan plan = cutter.Plan(0, wallpaper.Layout());
        cutter.Place(plan, pictures::LoadPicture(previewedFile_, plan.Target(), plan.Part()));
        wallpaper.EndUpdate();
        const std::string path = platform::JoinPath(platform::WindowsFolder(), wallpaperFileName);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        wallpaper.SaveToFile(QString::fromStdString(path));
        platform::SetDesktopWallpaper(path);
    } catch (const std::exception& error) {
        dialog_.Ask(QMessageBox::Critical, QStringLiteral("Unable to set the picture as your wallpaper\n\n%1.")
                                               .arg(QString::fromStdString(error.what())));
    } catch (...) {
        dialog_.Ask(QMessageBox::Critical, QStringLiteral("Unable to set the picture as your wallpaper"));
    }
}
