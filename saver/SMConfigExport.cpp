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
#include "saver/SMConfig.h"
#include "saver/SMConfigWidgets.h"
#include "saver/mtExporter.h"

namespace {

// The name the saver is proposed under: the source's own name, or the group's when no list named it. A
// folder stored with a final "/" is still named after its last part.
QString ProposedName(TSMConfigForm& form, const TSMExportRequest& request)
{
    if (!request.name.isEmpty() || request.index < 0)
        return request.name;
    TSMPictureList& pictures = form.Pictures();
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
TStrList PictureMasks(TSMConfigForm& form)
{
    std::string masks = form.Impl().fileMasks[0];
    ReplaceChar(masks, ';', ',');
    return SplitCommaText(masks);
}

void ExportFolder(TSMConfigForm& form, const TSMExportRequest& request, const TExportParams& params)
{
    TPictGroupDList groups;
    {
        const BusyCursor busy;
        form.Pictures().GetPicFolder(static_cast<unsigned>(request.index))
            .BuildGroups(groups, PictureMasks(form), nullptr, nullptr);
    }
    // The scan puts the folder's own group first; the groups of its sub-folders are not part of the saver.
    if (groups.empty() || groups.front()->Count(ltPictures) == 0) {
        form.Prompts.Ask(QMessageBox::Critical, QStringLiteral("Cannot export saver: no pictures in folder"),
                         QMessageBox::Ok);
        return;
    }
    StartExport(form, *groups.front(), params, request.stubPath.toStdString());
}

void ExportGroup(TSMConfigForm& form, const TSMExportRequest& request, const TExportParams& params)
{
    TSMGroup& group = form.Pictures().GetGroup(static_cast<unsigned>(request.index));
    group.Validate();
    if (group.Count(ltPictures) == 0) {
        form.Prompts.Ask(QMessageBox::Critical, QStringLiteral("Cannot export saver: no pictures in group"),
                         QMessageBox::Ok);
        return;
    }
    StartExport(form, group, params, request.stubPath.toStdString());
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
// It belongs to the form, so a form destroyed while the file is written waits for the file to be
// finished instead of cutting it off.
class ExportRun : public QObject {
public:
    ExportRun(TExporter* exporter, const QString& outputFile) : exporter(exporter), outputFile(outputFile)
    {
        exporter->setParent(this);
        busy.emplace();
    }
    ~ExportRun() override { exporter->wait(); }

    TExporter* const exporter;
    const QString outputFile;
    std::optional<BusyCursor> busy;
};

// Runs on the main thread once the exporter's thread has ended: releases the exporter, clears the
// form's exporter field and tells the user how the export went.
void ExportTerminated(TSMConfigForm& form, ExportRun* run)
{
    // finished is sent just before the thread leaves; the object goes once it has.
    run->exporter->wait();
    if (form.Impl().exporter == run->exporter)
        form.Impl().exporter = nullptr;
    form.SearchAnim->setRange(0, 0);
    if (!form.Impl().fileFinder)
        form.SearchAnim->hide();
    run->busy.reset();
    form.WithdrawExitQuestion();
    const bool succeeded = run->exporter->Succeeded();
    const QString message = succeeded
        ? QStringLiteral("The screen saver has been saved as ") + run->outputFile + '.'
        : QStringLiteral("Cannot export saver: ") + run->exporter->ErrorText();
    run->deleteLater();
    form.Prompts.Ask(succeeded ? QMessageBox::Information : QMessageBox::Critical, message, QMessageBox::Ok);
}

void ShowExportProgress(TSMConfigForm& form, int done, int total)
{
    form.SearchAnim->setRange(0, std::max(total, 1));
    form.SearchAnim->setValue(done);
}

} // namespace

void ExportToSaver(TSMConfigForm& form, const TSMExportRequest& request)
{
    if (form.Impl().exporter) {
        form.Prompts.Ask(QMessageBox::Information,
                         QStringLiteral("An export is in progress. Please wait until it has finished."),
                         QMessageBox::Ok);
        return;
    }
    const QString name = ProposedName(form, request);
    TExportParams params(&form, QStringLiteral("The ") + name + QStringLiteral(" Screen Saver"),
                         form.UserInfo->Username(), ProposedFileName(name), form.Settings().UseTransitions);
    if (form.Prompts.ExecDialog(params) != QDialog::Accepted)
        return;
    if (request.isFolder)
        ExportFolder(form, request, params);
    else
        ExportGroup(form, request, params);
}

void StartExport(TSMConfigForm& form, const TSMGroup& group, const TExportParams& params,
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
        const TSMRegistry& settings = form.Settings();
        QMutexLocker locked(&exporter->Lock());
        FillExportSettings(exporter->GetSettings(), settings);
        FillDialogChoices(*exporter->GetSettings(), params, settings);
    }
    auto* run = new ExportRun(exporter, output);
    run->setParent(&form);
    QObject::connect(exporter, &TExporter::Progress, &form,
                     [&form](int done, int total) { ShowExportProgress(form, done, total); });
    // The run receives the end, so an export given up (and its run deleted) reports nothing.
    QObject::connect(exporter, &QThread::finished, run,
                     [&form, run] { RunGuarded([&] { ExportTerminated(form, run); }); }, Qt::QueuedConnection);

    form.SearchAnim->setRange(0, 0);
    form.SearchAnim->show();
    form.Impl().exporter = exporter;
    exporter->start();
}

void StopExport(TSMConfigForm& form)
{
    auto* exporter = qobject_cast<TExporter*>(form.Impl().exporter);
    if (!exporter)
        return;
    exporter->requestInterruption();
    exporter->wait();
    form.Impl().exporter = nullptr;
    form.SearchAnim->setRange(0, 0);
    if (!form.Impl().fileFinder)
        form.SearchAnim->hide();
    delete exporter->parent();
}
