#pragma once
#include <QDialog>
#include <string>

#include "stub/Loader.h"
#include "stub/SaverOptions.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QToolButton;
class TKyvFXImage;
class TKyvListBox;

// The standalone saver's settings dialog: its pictures with a preview, and the options the snapshot
// lets the user change, saved beside the saver on OK.
class TConfigForm : public QDialog {
    Q_OBJECT
public:
    // The running program's own file and options, unless given.
    explicit TConfigForm(QWidget* owner = nullptr, const std::string& saverFile = {},
                         const QString& optionsFile = {});

    void PListBoxClick();
    void SpeedButton1Click(QToolButton* sender);
    void DescDisplayBoxClick();
    void ClockDisplayBoxClick();
    void TransEnableBoxClick();
    void DisplayTimeBoxChange(int value);
    void CmdOkClick(QPushButton* sender);
    void CmdAboutClick();

    TKyvListBox* PListBox = nullptr;
    TKyvFXImage* PicPreview = nullptr;
    QSpinBox* DisplayTimeBox = nullptr;
    QCheckBox* DescDisplayBox = nullptr;
    QCheckBox* ClockDisplayBox = nullptr;
    QCheckBox* TransEnableBox = nullptr;
    QGroupBox* DisplayOrderBox = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdAbout = nullptr;

    const TSaverOptions& Options() const { return options_; }
    const TLoader& Loader() const { return loader_; }

private:
    void BuildControls();
    QToolButton* AddOrderButton(int order, const QString& caption, const QString& hint);
    void PutDown(QToolButton* down);

    TLoader loader_;
    TSaverOptions options_;
};
