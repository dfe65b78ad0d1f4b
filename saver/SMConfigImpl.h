#pragma once
#include <QImage>
#include <QMessageBox>

#include <array>
#include <functional>
#include <string>

class QDialog;
class QProgressBar;
class QWidget;
class TFileFind;
class TKyvUserInformation;
class TSMPictureList;
class TSMRegistry;

// The dialog's questions and small modal dialogs, replaceable so that the dialog runs without a user.
struct TSMConfigPrompts {
    // An input box; false when cancelled. value comes in as the preset.
    std::function<bool(const QString& title, const QString& prompt, QString& value)> InputQuery;
    // A message box with the given buttons; the button pressed.
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& text,
                                              QMessageBox::StandardButtons buttons)>
        Ask;
    // Closes the message box that Ask shows at the moment, which then returns NoButton.
    std::function<void()> CloseQuestion;
    // A folder-browse dialog starting at start; false when cancelled.
    std::function<bool(const QString& start, QString& folder)> BrowseFolder;
    // Shows a small dialog modally; its result.
    std::function<int(QDialog& dialog)> ExecDialog;
    // Opens the help file at a context; false when no program could open it.
    std::function<bool(const QString& helpFile, int context)> ShowHelp;
};

// The list kind of the Pictures page's picture-folder view, after the group lists' ltPictures, ltSounds and
// ltMusic.
constexpr int ltPicFolders = 3;

// What the pages of the settings dialog share, owned by the dialog: the picture list and the display settings
// it edits, its questions, its filling flag, the group the Pictures page shows, the file masks, the sample
// pictures, and the file search and the export that run behind it under its busy animation.
class TSMConfigFormImpl {
public:
    // dialog: the settings dialog, owner of the small dialogs and of an export; it outlives this.
    TSMConfigFormImpl(TSMRegistry& settings, TSMPictureList& pictures, TSMConfigPrompts& prompts, QWidget& dialog,
                      QProgressBar& searchAnim, TKyvUserInformation& userInfo);
    TSMConfigFormImpl(const TSMConfigFormImpl&) = delete;
    TSMConfigFormImpl& operator=(const TSMConfigFormImpl&) = delete;

    TSMRegistry& Settings() const { return settings_; }
    TSMPictureList& Pictures() const { return pictures_; }
    TSMConfigPrompts& Prompts() const { return prompts_; }
    QWidget& Dialog() const { return dialog_; }
    QProgressBar& SearchAnim() const { return searchAnim_; }
    TKyvUserInformation& UserInfo() const { return userInfo_; }

    // A message box of the dialog; the button pressed.
    QMessageBox::StandardButton Ask(QMessageBox::Icon icon, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok) const;
    // "Export in progress. Are you sure you want to exit?", withdrawn when the export ends meanwhile.
    QMessageBox::StandardButton AskLeavingDuringExport();
    // Closes that question if it is open: the export it asks about has ended.
    void WithdrawExitQuestion();

    // [3] := [0] + ";" + [1] + ";" + [2], the masks of the picture-folder view.
    void BuildCombinedMask();
    // The two transition sample pictures.
    void LoadSampleBitmaps();

    // ";"-separated wildcard masks by list kind: [0] pictures, [1] sounds, [2] music, [3] the picture-folder view.
    std::array<std::string, 4> fileMasks;
    // The two sample pictures of the previews, empty until the Pictures page was first shown.
    std::array<QImage, 2> sampleBitmaps;
    // Set while a page fills its controls from the settings: the option handlers then change nothing.
    bool filling = false;
    // The group whose lists the Pictures page shows.
    int groupIndex = 0;
    // The running file search and export, or none.
    TFileFind* fileFinder = nullptr;
    QObject* exporter = nullptr;

private:
    TSMRegistry& settings_;
    TSMPictureList& pictures_;
    TSMConfigPrompts& prompts_;
    QWidget& dialog_;
    QProgressBar& searchAnim_;
    TKyvUserInformation& userInfo_;
    bool exitQuestionOpen_ = false;
};

// The dialog's filling flag, set for as long as this lives.
class TFilling {
public:
    explicit TFilling(TSMConfigFormImpl& dialog)
        : flag_(dialog.filling)
    {
        flag_ = true;
    }
    ~TFilling() { flag_ = false; }
    TFilling(const TFilling&) = delete;
    TFilling& operator=(const TFilling&) = delete;

private:
    bool& flag_;
};

// The sample pictures of the dialog: 0 a sunset over the sea, 1 green hills under a blue sky.
QImage SampleBitmap(int index);
