#pragma once
#include <QWidget>

#include "saver/SettingLinks.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;
class TKyvFXImage;
class TSMConfigFormImpl;

// The settings dialog's Layout page: how the slide show stretches and places its pictures, and how many it
// shows at once in a grid, with a preview of the choice.
class TLayoutPage : public QWidget {
    Q_OBJECT

public:
    explicit TLayoutPage(TSMConfigFormImpl& dialog);

    void tabSizeShow(QObject* sender);
    void tabSizeEveryShow(QObject* sender);
    void StretchOptsChange(QObject* sender);
    void PicPosClick(QObject* sender);
    void PicLayoutChange(QObject* sender);

    QButtonGroup* rgStretchOpts;
    QCheckBox* cbProportional;
    QSlider* StretchSlider;
    QLabel* StretchLabel;
    QComboBox* cbStretchMethod;
    // The seven buttons of "Picture Position", by position.
    QButtonGroup* picPosGroup;
    QSpinBox* PRowBox;
    QSpinBox* PColBox;
    TKyvFXImage* SizePreview;

private:
    void Build();
    void ShowStretchPercent();

    TSMConfigFormImpl& dialog_;
    TSettingLinks stretch_;
    TSettingLinks position_;
    TSettingLinks grid_;
};
