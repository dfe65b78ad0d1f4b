/*
 * Writes the display settings into a saver file's settings block. Each number is clamped to its
 * setting's declared range, truth values become 1 or 0, and colours and the style byte go as they
 * are. The padding bytes are zeroed, so the written block holds no leftover bytes.
 */
#include "saverbase/ExportBlock.h"

#include <algorithm>
#include <cstring>

#include "piclib/SMReg.h"
#include "piclib/SMSettings.h"
#include "saverbase/SaverFileFormat.h"

TSMExportSettings LooksOf(const TSMRegistry& settings)
{
    // Value-initialised, so every part beyond the display fields stays zero.
    TSMExportSettings looks{};
    FillExportBlock(looks, settings);
    return looks;
}

void FillExportBlock(TSMExportSettings& block, const TSMRegistry& settings)
{
    namespace S = smsettings;
    block.GradDir = S::GradDir.Clamp(settings.GradDir);
    block.GradientCount = S::GradientCount.Clamp(settings.GradientCount);
    // All of the record's gradient colours are copied, counted or not.
    std::copy(settings.GradientColors.begin(), settings.GradientColors.end(), block.GradientColors);
    SetFieldText(block.FontName, settings.FontName);
    block.FontSize = S::FontSize.Clamp(settings.FontSize);
    block.FontColor = settings.FontColor;
    block.FontPos = settings.FontPos ? 1 : 0;
    block.ClockPos = settings.ClockPos ? 1 : 0;
    // The padding is zeroed here, not left to the caller, since the block passed in may hold
    // anything.
    std::memset(block.Padding1, 0, sizeof block.Padding1);
    block.DescHorz = S::DescHorz.Clamp(settings.DescHorz);
    block.ClockHorz = S::ClockHorz.Clamp(settings.ClockHorz);
    block.FontStyle = settings.FontStyle;
    std::memset(block.Padding2, 0, sizeof block.Padding2);
    block.FontShadowPos = S::FontShadowPos.Clamp(settings.FontShadowPos);
    block.FontShadowColor = settings.FontShadowColor;
    block.FontShadowSize = S::FontShadowSize.Clamp(settings.FontShadowSize);
    block.Font3DType = S::Font3DType.Clamp(settings.Font3DType);
    block.FrameType = S::FrameType.Clamp(settings.FrameType);
    block.FrameWidth = S::FrameWidth.Clamp(settings.FrameWidth);
    block.FrameDepth = S::FrameDepth.Clamp(settings.FrameDepth);
    block.FrameColor = settings.FrameColor;
    // The overlap goes into the block, although looks read back from a block leave it unset.
    block.FrameOverlap = S::FrameOverlap.Clamp(settings.FrameOverlap);
    block.StretchType = S::StretchType.Clamp(settings.StretchType);
    block.Proportional = settings.Proportional ? 1 : 0;
    std::memset(block.Padding3, 0, sizeof block.Padding3);
    block.StretchPercent = S::StretchPercent.Clamp(settings.StretchPercent);
    block.PicturePosition = S::PicturePosition.Clamp(settings.PicturePosition);
    block.MPRows = S::MPRows.Clamp(settings.MPRows);
    block.MPCols = S::MPCols.Clamp(settings.MPCols);
    block.StretchMethod = S::StretchMethod.Clamp(settings.StretchMethod);
}
