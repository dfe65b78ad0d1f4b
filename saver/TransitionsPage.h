#pragma once
#include <QWidget>

#include "saver/SettingLinks.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;
class TKyvFXImage;
class TSMConfigFormImpl;

// The settings dialog's Transitions page: which of the transitions the slide show draws from, as a tree
// with a check mark per transition (one bit of the settings each) and per category, whether it uses them
// and how fast, and a preview that runs any one of them.
class TTransitionsPage : public QWidget {
    Q_OBJECT

public:
    explicit TTransitionsPage(TSMConfigFormImpl& dialog);

    void tabTransitionShow(QObject* sender);
    void tabTransitionEveryShow(QObject* sender);
    // Stores whether transitions are used and their speed, unless the page is being filled.
    void ChangeDisplayOpt(QObject* sender);
    void CmdSelTransClick(QObject* sender);
    // Toggles a node as a click on its check mark does.
    void tvEffectsClick(QTreeWidgetItem* node);
    void tvEffectsDblClick(QTreeWidgetItem* node);
    void FXPreviewTransitionStart();
    void FXPreviewTransitionStop();
    // Which sample picture the preview went to last: 0 or 1.
    int SampleIndex() const { return sampleIndex_; }

    QCheckBox* cbTransition;
    QSlider* TransSpeedBar;
    // The speed the bar stands at, as a number.
    QLabel* TransSpeedValue;
    QPushButton* CmdSelAllTrans;
    QPushButton* CmdSelNoTrans;
    QTreeWidget* tvEffects;
    TKyvFXImage* FXPreview;

private:
    void Build();

    TSMConfigFormImpl& dialog_;
    TSettingLinks options_;
    int sampleIndex_ = 0;
};
