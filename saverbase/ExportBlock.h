#pragma once

struct TSMExportSettings;
class TSMRegistry;

// Fills the display part of a saver file's settings block (offsets 0 to 255) from the display settings,
// every value in its declared range.
void FillExportBlock(TSMExportSettings& block, const TSMRegistry& settings);
