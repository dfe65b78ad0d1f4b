#pragma once
#include <QObject>

#include <string>

class QLabel;
class QPushButton;
class QWidget;
class TKyvFXImage;
class TSMConfigFormImpl;

// The Pictures page's preview: the picture the user points at in the browser or the list, shown as the
// slide show would show it, its size, and the button that makes it the desktop wallpaper.
class TPicturePreview : public QObject {
    Q_OBJECT

public:
    // Makes the controls on parent, where the page lays them out.
    TPicturePreview(TSMConfigFormImpl& dialog, QWidget* parent);

    // Loads the file into the preview, unless the preview is off or shows that file already.
    void PreviewFile(const QString& path);
    // Keeps the dialog responsive while a picture decodes for the preview.
    void PreviewProgress();
    // Empties the preview and forgets the file it showed.
    void ClearPreview();
    // The wallpaper button works while a picture of the picture view is previewed.
    void EnableWallpaperButton();
    void WallpaperBtnClick(QObject* sender);
    // Whether the Pictures page shows its picture view.
    void SetPictureView(bool pictureView);
    // Shows pictures as the slide show will: with the settings' background, frame and stretch.
    void ShowLooks();
    // True while the preview runs a transition.
    bool InTransition() const;
    // The file last loaded into the preview; empty when none.
    const std::string& PreviewedFile() const { return previewedFile_; }

    TKyvFXImage* imgPreview;
    QLabel* lblSize;
    QPushButton* WallpaperBtn;

private:
    TSMConfigFormImpl& dialog_;
    std::string previewedFile_;
    bool pictureView_ = true;
};
