/*
 * Copies the display and sound controls of the dialog into the settings record each time one of
 * them changes, except while impl->filling is set.
 */
#include "saver/SMConfig.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvFXImage.h"
#include "components/KyvFontComboBox.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigWidgets.h"

void TSMConfigForm::ChangeDisplayOpt(QObject*)
{
    // Setting the controls from the settings fires these same change signals, so this return keeps
    // them from writing the record back while it is still being filled.
    if (impl->filling)
        return;
    settings.Preview = cbPreview->isChecked();
    settings.DisplayTime = sbTime->value();
    settings.SwitchGroups = SwitchGroupsBox->isChecked();
    settings.GroupSwitchTime = SwitchGroupsTime->value();
    settings.LastAsWP = SetLastBox->isChecked();
    // checkedId is -1 when no order button is checked; the stored sequence is then kept.
    if (dispOrderGroup->checkedId() >= 0)
        settings.DisplaySequence = dispOrderGroup->checkedId();
    // Turning preview off also empties the size label and the preview.
    if (!cbPreview->isChecked()) {
        lblSize->clear();
        ClearPreview();
    }
}

void TSMConfigForm::SoundOnBoxClick(QObject*)
{
    if (!impl->filling)
        settings.SoundEnabled = SoundOnBox->isChecked();
}
