#include "saver/SMConfigExport.h"

#include "saver/SMConfig.h"

void ExportToSaver(TSMConfigForm& form, const TSMExportRequest& request)
{
    form.Prompts.Ask(QMessageBox::Information,
        QStringLiteral("Exporting \"%1\" to a standalone saver is not available in this version.").arg(request.name),
        QMessageBox::Ok);
}
