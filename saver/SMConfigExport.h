#pragma once

class TSMConfigForm;
struct TSMExportRequest;

// Turns the group or picture folder of the request into a standalone saver: shows the export dialog and
// starts the exporter. The stub program was found before this is called.
void ExportToSaver(TSMConfigForm& form, const TSMExportRequest& request);
