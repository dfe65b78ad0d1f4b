#pragma once
#include <QMutex>
#include <QString>
#include <QThread>
#include <memory>
#include <string>

#include "saverbase/SaverFileFormat.h"

class TSMGroup;
class TSMRegistry;
struct TExporterImpl;

// What a directory entry's caption is made from.
enum TSMNameMode { nmDescriptions = 0, nmFileNames = 1, nmSequential = 2 };

// The stub program that every standalone saver starts with: the one in the support folder, else the one
// beside the running program. When neither exists, the support folder's path (for the message).
std::string FindStubPath(const std::string& supportDir);

// Copies the display values of the settings record into offsets 0 to 255 of the block; returns the block.
TSMExportSettings* FillExportSettings(TSMExportSettings* block, const TSMRegistry& settings);

// The worker that writes one group as a standalone saver file: the stub, the pictures, the settings
// block, the directory and the trailer. It is made idle; the caller fills GetSettings() while holding
// Lock(), connects its handlers and calls start(). The file appears only when it is complete; on any
// failure nothing is left behind and ExportDone tells why, naming the file and the reason. An output that
// is the stub, one of the group's pictures or no plain file, or a saver that would exceed 4 GB, is refused
// before anything is written. The caller deletes the object once
// finished() has been emitted (for instance through deleteLater).
class TExporter : public QThread {
    Q_OBJECT
public:
    TExporter(const std::string& outputFile, const TSMGroup& group, const std::string& description,
              const std::string& creator, int nameMode, const std::string& stubPath);
    ~TExporter() override;

    QMutex& Lock() { return lock_; }
    TSMExportSettings* GetSettings();

    // After the thread has ended: whether the file was written, and the reason when not.
    bool Succeeded() const;
    QString ErrorText() const;

signals:
    // After each picture of the group, copied or skipped.
    void Progress(int done, int total);
    // Once, at the end of the thread's work, before finished().
    void ExportDone(bool succeeded, const QString& errorText);

protected:
    void run() override;

private:
    void Execute();

    QMutex lock_;
    std::shared_ptr<TExporterImpl> impl_;
};
