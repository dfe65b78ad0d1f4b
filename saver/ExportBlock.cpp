#include "saver/ExportBlock.h"

#include <algorithm>
#include <cstring>

#include "piclib/SMReg.h"
#include "saverbase/SaverFileFormat.h"

TDisplayLooks LooksOf(const TSMRegistry& settings)
{
    TDisplayLooks looks;
    looks.FontName = settings.FontName;
    looks.FontSize = settings.FontSize;
    looks.FontColor = settings.FontColor;
    looks.FontStyle = settings.FontStyle;
    looks.FontShadowPos = settings.FontShadowPos;
    looks.FontShadowColor = settings.FontShadowColor;
    looks.FontShadowSize = settings.FontShadowSize;
    looks.Font3DType = settings.Font3DType;
    looks.Caption = {settings.FontPos, settings.DescHorz};
    looks.Clock = {settings.ClockPos, settings.ClockHorz};
    looks.GradDir = settings.GradDir;
    looks.GradientCount = settings.GradientCount;
    std::copy(settings.GradientColors.begin(), settings.GradientColors.end(), looks.GradientColors.begin());
    looks.FrameType = settings.FrameType;
    looks.FrameWidth = settings.FrameWidth;
    looks.FrameDepth = settings.FrameDepth;
    looks.FrameColor = settings.FrameColor;
    looks.FrameOverlap = settings.FrameOverlap;
    looks.Proportional = settings.Proportional;
    looks.StretchType = settings.StretchType;
    looks.StretchPercent = settings.StretchPercent;
    looks.PicturePosition = settings.PicturePosition;
    looks.StretchMethod = settings.StretchMethod;
    looks.MPRows = settings.MPRows;
    looks.MPCols = settings.MPCols;
    return looks;
}

void FillExportBlock(TSMExportSettings& block, const TDisplayLooks& looks)
{
    block.GradDir = looks.GradDir;
    block.GradientCount = looks.GradientCount;
    std::copy(looks.GradientColors.begin(), looks.GradientColors.end(), block.GradientColors);
    SetFieldText(block.FontName, looks.FontName);
    block.FontSize = looks.FontSize;
    block.FontColor = looks.FontColor;
    block.FontPos = looks.Caption.AtTop ? 1 : 0;
    block.ClockPos = looks.Clock.AtTop ? 1 : 0;
    std::memset(block.Padding1, 0, sizeof block.Padding1);
    block.DescHorz = looks.Caption.Place;
    block.ClockHorz = looks.Clock.Place;
    block.FontStyle = looks.FontStyle;
    std::memset(block.Padding2, 0, sizeof block.Padding2);
    block.FontShadowPos = looks.FontShadowPos;
    block.FontShadowColor = looks.FontShadowColor;
    block.FontShadowSize = looks.FontShadowSize;
    block.Font3DType = looks.Font3DType;
    block.FrameType = looks.FrameType;
    block.FrameWidth = looks.FrameWidth;
    block.FrameDepth = looks.FrameDepth;
    block.FrameColor = looks.FrameColor;
    block.FrameOverlap = looks.FrameOverlap.value_or(0);
    block.StretchType = looks.StretchType;
    block.Proportional = looks.Proportional ? 1 : 0;
    std::memset(block.Padding3, 0, sizeof block.Padding3);
    block.StretchPercent = looks.StretchPercent;
    block.PicturePosition = looks.PicturePosition;
    block.MPRows = looks.MPRows;
    block.MPCols = looks.MPCols;
    block.StretchMethod = looks.StretchMethod;
}
