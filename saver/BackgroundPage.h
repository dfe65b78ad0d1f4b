#pragma once
#include <QWidget>

#include "saver/SettingLinks.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QListWidget;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class TColorButton;
class TKyvFXImage;
class TSMConfigFormImpl;

// The settings dialog's Background page: the background's gradient and its colours, and the frame around
// each picture, with a preview of both.
class TBackgroundPage : public QWidget {
    Q_OBJECT

public:
    explicit TBackgroundPage(TSMConfigFormImpl& dialog);

    void tabColorsShow(QObject* sender);
    void tabColorsEveryShow(QObject* sender);
    void ColorChange(QObject* sender);
    void ColPickBoxClick(QObject* sender);
    void ActAddColorExecute(QObject* sender);
    void ActDelColorExecute(QObject* sender);
    void ActDelColorUpdate(QObject* sender);
    // Adding stops at the most colours a gradient has.
    void ActAddColorUpdate(QObject* sender);
    void FrameTypeBoxChange(QObject* sender);
    void OverlapBoxChange(QObject* sender);
    void FrameOptionsChange(QObject* sender);
    // Runs the page's action updaters, as the idle time of the event loop does.
    void UpdateActions();

    QButtonGroup* rgGradDir;
    QListWidget* ColPickBox;
    TColorButton* cbColor;
    QToolButton* BtnAddColor;
    QToolButton* BtnRemoveColor;
    QComboBox* FrameTypeBox;
    QStackedWidget* FrameOptPages;
    QWidget* SolidFramePage;
    QWidget* RaisedFramePage;
    QSpinBox* SolidFrameWidth;
    TColorButton* SolidFrameColor;
    QSpinBox* RaisedFrameWidth;
    QSpinBox* RaisedFrameDepth;
    TColorButton* RaisedFrameColor;
    QSpinBox* OverlapBox;
    TKyvFXImage* ColorPreview;
    QAction* ActAddColor;
    QAction* ActDelColor;

private:
    void Build();
    void RefreshPreviewGradient();
    void RefreshPreviewFrame();

    TSMConfigFormImpl& dialog_;
    TSettingLinks gradient_;
    TSettingLinks solidFrame_;
    TSettingLinks raisedFrame_;
    TSettingLinks frameType_;
    TSettingLinks overlap_;
};
