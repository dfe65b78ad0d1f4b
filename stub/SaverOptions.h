#pragma once
#include <QString>

struct TSMExportSettings;

// The few choices the user of a standalone saver makes, kept in an INI file beside the saver file
// (section "Settings").
class TSaverOptions {
public:
    // The options of the running saver.
    TSaverOptions();
    explicit TSaverOptions(QString fileName);

    int DisplayTime = 10;  // seconds
    int DisplayOrder = 0;  // 0 random, 1 in order, 2 from the last displayed, 3 in order from a random one
    int LastDisplayed = -1;
    bool DisplayDescription = true;
    bool DisplayClock = true;
    bool UseTransitions = true;

    // Reads every key; a missing or non-numeric value gives its read default (the field's value before
    // reading for the three switches). The display time and order are brought into their declared ranges.
    void Load();
    // Writes the dialog's five keys; std::runtime_error when the file cannot be written.
    void Save() const;
    // Writes "LastDisplayed" alone; std::runtime_error when the file cannot be written.
    void SaveLastDisplayed() const;

    const QString& FileName() const { return fileName_; }

    // The saver file's name with its extension changed to ".ini" (added when the name has none).
    static QString OptionsFileNameFor(const QString& saverFile);
    // The running program's file.
    static QString OwnFileName();

private:
    QString fileName_;
};

// The snapshot's display switches become the options' read defaults.
void TakeSnapshotDefaults(TSaverOptions& options, const TSMExportSettings& snapshot);
// Where the snapshot does not let the user change a switch, the snapshot's value holds.
void EnforceSnapshot(TSaverOptions& options, const TSMExportSettings& snapshot);
