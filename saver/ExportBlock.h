#pragma once

#include "saverbase/DisplayLooks.h"

struct TSMExportSettings;
class TSMRegistry;

// The display looks of the settings record, taken as the record holds them: its load has already limited
// what the programs could not take.
TDisplayLooks LooksOf(const TSMRegistry& settings);
// Fills the display part of a saver file's settings block (offsets 0 to 255) from the looks.
void FillExportBlock(TSMExportSettings& block, const TDisplayLooks& looks);
