#pragma once
#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The export dialog: what a standalone saver is called, where it goes and which of the display options
// its user gets. It only collects the answers; the export itself is started by the settings dialog.
class TExportParams : public QDialog {
    Q_OBJECT

public:
    TExportParams(QWidget* owner, const QString& description, const QString& creator, const QString& fileName,
                  bool useTransitions);

    // The save-file picker of FileBox, replaceable so that the dialog runs without a user: gets the
    // current name, returns the chosen one or an empty text when cancelled.
    std::function<QString(const QString& current)> ChooseFile;
    // Tells the user why a chosen file was refused.
    std::function<void(const QString& text)> Warn;

    // UserChangeClock and UserChangeDesc follow their display boxes.
    void DispClockClick(QObject* sender);
    // Opens the picker and takes its answer into FileBox.
    void FileBoxButtonClick();

    QLineEdit* DescBox;
    QLineEdit* CreatorBox;
    QLineEdit* FileBox;
    QToolButton* FileBoxButton;
    QCheckBox* DispClock;
    QCheckBox* UserChangeClock;
    QCheckBox* DispDesc;
    QCheckBox* UserChangeDesc;
    QComboBox* TransSelection;
    QComboBox* DescType;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    void BuildForm();
    QString ChooseFileWithDialog(const QString& current);
};

// Choices of TransSelection.
enum TSMTransSelection { tsEnabled = 0, tsAll = 1, tsDisabled = 2 };
