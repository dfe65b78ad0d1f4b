#pragma once
#include <QString>

#include <string>

class TExportParams;
class TSMConfigFormImpl;
class TSMGroup;

// What the export of the Groups page is asked to turn into a standalone saver: a group (by its index in
// the picture list) or a picture folder, with the name the export dialog proposes.
struct TSMExportRequest {
    QString name;
    bool isFolder = false;
    int index = -1;
    QString stubPath;
};

// Turns the group or picture folder of the request into a standalone saver: asks for the saver's
// details in the export dialog and starts the exporter. The stub program was found before this is
// called. One export runs at a time; a second is refused while the first runs.
void ExportToSaver(TSMConfigFormImpl& dialog, const TSMExportRequest& request);

// Starts writing the group as a saver with the choices of the closed export dialog: the exporter gets
// its own copy of the group and its complete settings block before its thread runs. The dialog's
// exporter stays set, the busy animation shows the progress and the cursor is the hourglass until the
// thread has ended; then the exporter is released on the main thread and the user is told the outcome.
void StartExport(TSMConfigFormImpl& dialog, const TSMGroup& group, const TExportParams& params,
                 const std::string& stubPath);

// Gives the running export up, if one runs: the exporter stops and leaves no file, the user is told
// nothing, and the dialog's exporter is cleared once the thread has ended.
void StopExport(TSMConfigFormImpl& dialog);
