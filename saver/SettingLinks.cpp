#include "saver/SettingLinks.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QButtonGroup>
#include <QComboBox>
#include <QSpinBox>

#include <utility>

#include "piclib/SMReg.h"
#include "saver/SMConfigWidgets.h"

TSettingLinks::TSettingLinks(TSMRegistry& settings)
    : settings_(settings)
{
}

TSettingLinks& TSettingLinks::Add(const TSMSetting& setting, std::function<void(int)> show,
                                  std::function<std::optional<int>()> value)
{
    links_.push_back({&setting, std::move(show), std::move(value)});
    return *this;
}

TSettingLinks& TSettingLinks::Add(QSpinBox* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setValue(value); }, [box] { return std::optional<int>(box->value()); });
}

TSettingLinks& TSettingLinks::Add(QAbstractSlider* slider, const TSMSetting& setting)
{
    return Add(setting, [slider](int value) { slider->setValue(value); },
               [slider] { return std::optional<int>(slider->value()); });
}

TSettingLinks& TSettingLinks::Add(QAbstractButton* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setChecked(value != 0); },
               [box] { return std::optional<int>(box->isChecked() ? 1 : 0); });
}

TSettingLinks& TSettingLinks::Add(QAbstractButton* yes, QAbstractButton* no, const TSMSetting& setting)
{
    return Add(setting, [yes, no](int value) { (value != 0 ? yes : no)->setChecked(true); },
               [yes] { return std::optional<int>(yes->isChecked() ? 1 : 0); });
}

TSettingLinks& TSettingLinks::Add(QComboBox* box, const TSMSetting& setting)
{
    return Add(setting, [box](int value) { box->setCurrentIndex(value); },
               [box] { return std::optional<int>(box->currentIndex()); });
}

TSettingLinks& TSettingLinks::Add(TColorButton* button, const TSMSetting& setting)
{
    return Add(setting, [button](int value) { button->SetColor(value); },
               [button] { return std::optional<int>(button->Color()); });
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
        [group] { return group->checkedId() >= 0 ? std::optional<int>(group->checkedId()) : std::nullopt; });
}

void TSettingLinks::Fill() const
{
    for (const TLink& link : links_)
        link.Show(settings_.Number(*link.Setting));
}

void TSettingLinks::Store() const
{
    for (const TLink& link : links_)
        if (const std::optional<int> value = link.Value())
            settings_.SetNumber(*link.Setting, *value);
}
