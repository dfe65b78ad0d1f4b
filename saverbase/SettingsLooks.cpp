// The looks of Slidemere's settings record, apart from the rest of the looks so that a program without the
// record (an exported saver) does not link it.
#include <algorithm>

#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/LookFields.h"

TDisplayLooks LooksOf(const TSMRegistry& settings)
{
    TDisplayLooks looks;
    for (const TLookNumber& look : lookfields::Numbers)
        lookfields::Set(looks, look.Looks, settings.Number(*look.Setting));
    looks.FontName = settings.FontName;
    std::copy(settings.GradientColors.begin(), settings.GradientColors.end(), looks.GradientColors.begin());
    looks.FrameOverlap = settings.FrameOverlap;
    return looks;
}
