#pragma once
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QObject;
class QAbstractSlider;
class QButtonGroup;
class QComboBox;
class QSpinBox;
class TColorButton;
class TSMRegistry;
struct TSMSetting;

// Controls of the settings dialog that each show one declared setting of the settings record: the links fill
// the controls from the record and store the controls' values into it, so that a page writes neither for them.
// Only what the user changed is stored: a value that a control cannot show stays in the record as it was
// until the user sets that control.
class TSettingLinks {
public:
    explicit TSettingLinks(TSMRegistry& settings);

    // A number in a spin box or along a slider.
    TSettingLinks& Add(QSpinBox* box, const TSMSetting& setting);
    TSettingLinks& Add(QAbstractSlider* slider, const TSMSetting& setting);
    // A truth value as a check box.
    TSettingLinks& Add(QAbstractButton* box, const TSMSetting& setting);
    // A truth value as two buttons of which one is down: yes for true, no for false.
    TSettingLinks& Add(QAbstractButton* yes, QAbstractButton* no, const TSMSetting& setting);
    // A choice by its place in a list.
    TSettingLinks& Add(QComboBox* box, const TSMSetting& setting);
    // A colour.
    TSettingLinks& Add(TColorButton* button, const TSMSetting& setting);
    // A choice as the button of a group whose id is the value. A value without a button presses the
    // fallback's button, or none without a fallback; while no button is down nothing is stored.
    TSettingLinks& Add(QButtonGroup* group, const TSMSetting& setting, std::optional<int> fallback = std::nullopt);

    // Every control from its setting, in the order they were added.
    void Fill();
    // Every setting whose control the user changed since it was filled, or whose control is the one the user
    // just set (changed names it, or a button of it), in the order they were added.
    void Store(const QObject* changed = nullptr);

private:
    struct TLink {
        const TSMSetting* Setting;
        std::function<void(int value)> Show;
        // The control's value; none when it stands for no value.
        std::function<std::optional<int>()> Value;
        // Whether the user's action on that object set this control.
        std::function<bool(const QObject*)> Sets;
        // What the control showed when it was filled or last stored.
        std::optional<int> Shown;
    };

    TSettingLinks& Add(const TSMSetting& setting, std::function<void(int)> show,
                       std::function<std::optional<int>()> value, std::function<bool(const QObject*)> sets);

    TSMRegistry& settings_;
    std::vector<TLink> links_;
};
