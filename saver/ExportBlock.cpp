#include "saver/ExportBlock.h"

#include <algorithm>
#include <cstring>

#include "saverbase/LookFields.h"
#include "saverbase/SaverFileFormat.h"

void FillExportBlock(TSMExportSettings& block, const TDisplayLooks& looks)
{
    for (const TLookNumber& look : lookfields::Numbers)
        lookfields::Set(block, look.Block, lookfields::Get(looks, look.Looks));
    std::copy(looks.GradientColors.begin(), looks.GradientColors.end(), block.GradientColors);
    SetFieldText(block.FontName, looks.FontName);
    block.FrameOverlap = looks.FrameOverlap.value_or(0);
    std::memset(block.Padding1, 0, sizeof block.Padding1);
    std::memset(block.Padding2, 0, sizeof block.Padding2);
    std::memset(block.Padding3, 0, sizeof block.Padding3);
}
