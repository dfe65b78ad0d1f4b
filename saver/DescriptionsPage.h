#pragma once
#include <QWidget>

#include "saver/SettingLinks.h"
#include "saverbase/DisplayLooks.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QToolButton;
class TColorButton;
class TKyv3DClockLabel;
class TKyv3DLabel;
class TKyvCustom3DLabel;
class TKyvFXImage;
class TKyvFontComboBox;
class TSMConfigFormImpl;

// The settings dialog's Descriptions page: whether the slide show shows each picture's description and a
// clock, in which font and 3D look and where, with a sample of both over the background.
class TDescriptionsPage : public QWidget {
    Q_OBJECT

public:
    explicit TDescriptionsPage(TSMConfigFormImpl& dialog);

    void tabDescriptionShow(QObject* sender);
    void tabDescriptionEveryShow(QObject* sender);
    void FontChange(QObject* sender);
    void ShadowPosClick(QObject* sender);
    // Gives the two samples the looks of the settings and places them over the sample area.
    void RefreshLabelSamples();
    // Makes the two samples small enough to stand one above the other inside the sample area.
    void FitLabelSamples();
    // Places a sample label inside an area: at the top or flush with the bottom; horizontally 0 left, 1 centred,
    // 2 right (another place leaves it where it is); then shows or hides it.
    static void PlaceSampleLabel(TKyvCustom3DLabel* label, int areaWidth, int areaHeight, const TLabelPlace& place,
                                 bool visible);

    QCheckBox* cbDisplayFilename;
    QCheckBox* cbDisplayClock;
    TKyvFontComboBox* cbFontName;
    QSpinBox* sbFontSize;
    TColorButton* cbFontColor;
    QToolButton* sbBold;
    QToolButton* sbItalic;
    QToolButton* sbUnderline;
    QToolButton* sbTransparent;
    QToolButton* sbDescTop;
    QToolButton* sbDescBottom;
    QToolButton* sbDescLeft;
    QToolButton* sbDescCenter;
    QToolButton* sbDescRight;
    QToolButton* sbClockTop;
    QToolButton* sbClockBottom;
    QToolButton* sbClockLeft;
    QToolButton* sbClockCenter;
    QToolButton* sbClockRight;
    QButtonGroup* descHorzGroup;
    QButtonGroup* clockHorzGroup;
    // The nine buttons of "Direction", by their tag.
    QButtonGroup* shadowPosGroup;
    TColorButton* ShadowColor;
    QSpinBox* ShadowSize;
    QComboBox* DepthEffect;
    TKyvFXImage* SampleBack;
    TKyv3DLabel* FontSample;
    TKyv3DClockLabel* ClockSample;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();

    TSMConfigFormImpl& dialog_;
    // What every change of the page's looks stores.
    TSettingLinks looks_;
    TSettingLinks descHorz_;
    TSettingLinks clockHorz_;
    TSettingLinks shadowPos_;
    bool filled_ = false;
};
