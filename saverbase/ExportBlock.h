#pragma once

struct TSMExportSettings;
class TSMRegistry;

// Fills the display part of a saver file's settings block (offsets 0 to 255) from the display settings,
// every value in its declared range.
void FillExportBlock(TSMExportSettings& block, const TSMRegistry& settings);
// The display looks of the settings, as a block whose display part is filled and whose rest is zero.
TSMExportSettings LooksOf(const TSMRegistry& settings);
