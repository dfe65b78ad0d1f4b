#include "saver/SMConfigExport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMutexLocker>
#include <QProgressBar>

#include <algorithm>
#include <optional>

#include "components/KyvUserInformation.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicFolder.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "saver/BusyCursor.h"
#include "saver/ExporterForm.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtExporter.h"

namespace {

// The name the saver is proposed under: the source's own name, or the group's when no list named it. A
// folder stored with a final "/" is still named after its last part.
QString ProposedName(TSMConfigFormImpl& dialog, const TSMExportRequest& request)
{
    if (!request.name.isEmpty() || request.index < 0)
        return request.name;
    TSMPictureList& pictures = dialog.Pictures();
    const auto index = static_cast<unsigned>(request.index);
    if (!request.isFolder)
        return QString::fromStdString(pictures.GetGroup(index).GetName());
    std::string path = pictures.GetPicFolder(index).GetPath();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return QString::fromStdString(FileNamePart(path));
}

// A group name may hold "/", which must not turn the proposed file into a path into another folder.
QString ProposedFileName(QString name)
{
    name.replace('/', '-');
    return name + QStringLiteral(".scr");
}

// The picture masks of the dialog as one mask per entry.
TStrList PictureMasks(const TSMConfigFormImpl& dialog)
{
    std::string masks = dialog.fileMasks[0];
    ReplaceChar(masks, ';', ',');
    return SplitCommaText(masks);
}

void ExportFolder(TSMConfigFormImpl& dialog, const TSMExportRequest& request, const TExportParams& params)
{
    TPictGroupDList groups;
    {
        const BusyCursor busy;
        dialog.Pictures().GetPicFolder(static_cast<unsigned>(request.index))
            .BuildGroups(groups, PictureMasks(dialog), nullptr, nullptr);
    }
    // The scan puts the folder's own group first; the groups of its sub-folders are not part of the saver.
    if (groups.empty() || groups.front()->Count(ltPictures) == 0) {
        dialog.Ask(QMessageBox::Critical, QStringLiteral("Cannot export saver: no pictures in folder"));
        return;
    }
    StartExport(dialog, *groups.front(), params, request.stubPath.toStdString());
}

void ExportGroup(TSMConfigFormImpl& dialog, const TSMExportRequest& request, const TExportParams& params)
{
    TSMGroup& group = dialog.Pictures().GetGroup(static_cast<unsigned>(request.index));
    group.Validate();
    if (group.Count(ltPictures) == 0) {
        dialog.Ask(QMessageBox::Critical, QStringLiteral("Cannot export saver: no pictures in group"));
        return;
    }
    StartExport(dialog, group, params, request.stubPath.toStdString());
}

// The parts of the block that the dialog decides; the display values come from the settings record.
void FillDialogChoices(TSMExportSettings& block, const TExportParams& params, const TSMRegistry& settings)
{
    const int transitions = params.TransSelection->currentIndex();
    block.UseTransitions = transitions != tsDisabled ? 1 : 0;
    if (transitions == tsAll)
        std::fill(std::begin(block.TransBits), std::end(block.TransBits), std::uint8_t{0xFF});
    else
        std::copy(settings.TransBits.begin(), settings.TransBits.end(), std::begin(block.TransBits));
    // A disabled "allow" box still counts: the user ticked it before turning the display off.
    block.DispClock = params.DispClock->isChecked() ? 1 : 0;
    block.UserChangeClock = params.UserChangeClock->isChecked() ? 1 : 0;
    block.DispDesc = params.DispDesc->isChecked() ? 1 : 0;
    block.UserChangeDesc = params.UserChangeDesc->isChecked() ? 1 : 0;
}

// One export from its start to its end: the exporter thread, the file it writes and the hourglass.
// It belongs to the dialog, so a dialog destroyed while the file is written waits for the file to be
// finished instead of cutting it off.
class ExportRun : public QObject {
public:
    ExportRun(TExporter* exporter, const QString& outputFile) : exporter_(exporter), outputFile_(outputFile)
    {
        exporter->setParent(this);
        busy_.emplace();
    }
    ~ExportRun() override { exporter_->wait(); }

    TExporter* Exporter() const { return exporter_; }
    const QString& OutputFile() const { return outputFile_; }
    // The hourglass goes once the export has ended.
    void Ended() { busy_.reset(); }

private:
    TExporter* const exporter_;
    const QString outputFile_;
    std::optional<BusyCursor> busy_;
};

// Hides the busy animation unless a file search still runs behind it.
void HideSearchAnimWithoutSearch(TSMConfigFormImpl& dialog)
{
    dialog.SearchAnim().setRange(0, 0);
    if (!dialog.fileFinder)
        dialog.SearchAnim().hide();
}

// Runs on the main thread once the exporter's thread has ended: releases the exporter, clears the
// dialog's exporter field and tells the user how the export went.
void ExportTerminated(TSMConfigFormImpl& dialog, ExportRun* run)
{
    TExporter* exporter = run->Exporter();
    // finished is sent just before the thread leaves; the object goes once it has.
    exporter->wait();
    if (dialog.exporter == exporter)
        dialog.exporter = nullptr;
    HideSearchAnimWithoutSearch(dialog);
    run->Ended();
    dialog.WithdrawExitQuestion();
    const bool succeeded = exporter->Succeeded();
    const QString message = succeeded
        ? QStringLiteral("The screen saver has been saved as ") + run->OutputFile() + '.'
        : QStringLiteral("Cannot export saver: ") + exporter->ErrorText();
    run->deleteLater();
    dialog.Ask(succeeded ? QMessageBox::Information : QMessageBox::Critical, message);
}

void ShowExportProgress(TSMConfigFormImpl& dialog, int done, int total)
{
    dialog.SearchAnim().setRange(0, std::max(total, 1));
    dialog.SearchAnim().setValue(done);
}

} // namespace

void ExportToSaver(TSMConfigFormImpl& dialog, const TSMExportRequest& request)
{
    if (dialog.exporter) {
        dialog.Ask(QMessageBox::Information,
                   QStringLiteral("An export is in progress. Please wait until it has finished."));
        return;
    }
    const QString name = ProposedName(dialog, request);
    TExportParams params(&dialog.Dialog(), QStringLiteral("The ") + name + QStringLiteral(" Screen Saver"),
                         dialog.UserInfo().Username(), ProposedFileName(name), dialog.Settings().UseTransitions);
    if (dialog.Prompts().ExecDialog(params) != QDialog::Accepted)
        return;
    if (request.isFolder)
        ExportFolder(dialog, request, params);
    else
        ExportGroup(dialog, request, params);
}

void StartExport(TSMConfigFormImpl& dialog, const TSMGroup& group, const TExportParams& params,
                 const std::string& stubPath)
{
    // A name without a folder means the current folder; the exporter and the end message get it whole.
    const QString output = params.FileBox->text().isEmpty()
        ? QString()
        : QFileInfo(params.FileBox->text()).absoluteFilePath();
    auto* exporter = new TExporter(output.toStdString(), group, params.DescBox->text().toStdString(),
                                   params.CreatorBox->text().toStdString(), params.DescType->currentIndex(),
                                   stubPath);
    {
        const TSMRegistry& settings = dialog.Settings();
        QMutexLocker locked(&exporter->Lock());
        FillExportSettings(exporter->GetSettings(), settings);
        FillDialogChoices(*exporter->GetSettings(), params, settings);
    }
    auto* run = new ExportRun(exporter, output);
    run->setParent(&dialog.Dialog());
    QObject::connect(exporter, &TExporter::Progress, &dialog.Dialog(),
                     [&dialog](int done, int total) { ShowExportProgress(dialog, done, total); });
    // The run receives the end, so an export given up (and its run deleted) reports nothing.
    ConnectGuarded(exporter, &QThread::finished, run, [&dialog, run] { ExportTerminated(dialog, run); },
                   ShowInExceptionBox(), Qt::QueuedConnection);

    dialog.SearchAnim().setRange(0, 0);
    dialog.SearchAnim().show();
    dialog.exporter = exporter;
    exporter->start();
}

void StopExport(TSMConfigFormImpl& dialog)
{
    auto* exporter = qobject_cast<TExporter*>(dialog.exporter);
    if (!exporter)
        return;
    exporter->requestInterruption();
    exporter->wait();
    dialog.exporter = nullptr;
    HideSearchAnimWithoutSearch(dialog);
    delete exporter->parent();
}
