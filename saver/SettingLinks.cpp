#include "saver/SettingLinks.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QSpinBox>

#include <algorithm>
#include <utility>

#include "piclib/SMReg.h"
#include "saver/SMConfigWidgets.h"

TSettingLinks::TSettingLinks(TSMRegistry& settings)
    : settings_(settings)
{
}

namespace {

// The user's action on that object set the control.
std::function<bool(const QObject*)> Is(const QObject* control)
{
    return [control](const QObject* changed) { return changed && changed == control; };
}

} // namespace

TSettingLinks& TSettingLinks::Add(const TSMSetting& setting, std::function<void(int)> show,
                                  std::function<std::optional<int>()> value, std::function<bool(const QObject*)> sets)
{
    links_.push_back({&setting, std::move(show), std::move(value), std::move(sets), std::nullopt});
    return *this;
}

TSettingLinks& TSettingLinks::Add(QSpinBox* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setValue(value); }, [box] { return std::optional<int>(box->value()); },
               Is(box));
}

TSettingLinks& TSettingLinks::Add(QAbstractSlider* slider, const TSMSetting& setting)
{
    return Add(setting, [slider](int value) { slider->setValue(value); },
               [slider] { return std::optional<int>(slider->value()); }, Is(slider));
}

TSettingLinks& TSettingLinks::Add(QAbstractButton* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setChecked(value != 0); },
               [box] { return std::optional<int>(box->isChecked() ? 1 : 0); }, Is(box));
}

TSettingLinks& TSettingLinks::Add(QAbstractButton* yes, QAbstractButton* no, const TSMSetting& setting)
{
    return Add(setting, [yes, no](int value) { (value != 0 ? yes : no)->setChecked(true); },
               [yes] { return std::optional<int>(yes->isChecked() ? 1 : 0); },
               [yes, no](const QObject* changed) { return changed && (changed == yes || changed == no); });
}

TSettingLinks& TSettingLinks::Add(QComboBox* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setCurrentIndex(value); },
               [box] { return std::optional<int>(box->currentIndex()); }, Is(box));
}

TSettingLinks& TSettingLinks::Add(TColorButton* button, const TSMSetting& setting)
{
    return Add(setting, [button](int value) { button->SetColor(value); },
               [button] { return std::optional<int>(button->Color()); }, Is(button));
}

TSettingLinks& TSettingLinks::Add(QButtonGroup* group, const TSMSetting& setting, std::optional<int> fallback)
{
    return Add(
        setting,
        [group, fallback](int value) {
            QAbstractButton* button = group->button(value);
            if (!button && fallback)
                button = group->button(*fallback);
            if (button)
                button->setChecked(true);
        },
        [group] { return group->checkedId() >= 0 ? std::optional<int>(group->checkedId()) : std::nullopt; },
        [group](const QObject* changed) {
            if (!changed)
                return false;
            const QList<QAbstractButton*> buttons = group->buttons();
            return changed == group || std::find(buttons.begin(), buttons.end(), changed) != buttons.end();
        });
}

void TSettingLinks::Fill()
{
    for (TLink& link : links_) {
        link.Show(settings_.Number(*link.Setting));
        link.Shown = link.Value();
    }
}

void TSettingLinks::Store(const QObject* changed)
{
    for (TLink& link : links_) {
        const std::optional<int> value = link.Value();
        if (!value || (link.Shown && value == link.Shown && !link.Sets(changed)))
            continue;
        settings_.SetNumber(*link.Setting, *value);
        link.Shown = value;
    }
}
