#pragma once

#include "saverbase/DisplayLooks.h"

struct TSMExportSettings;

// Fills the display part of a saver file's settings block (offsets 0 to 255) from the looks.
void FillExportBlock(TSMExportSettings& block, const TDisplayLooks& looks);
