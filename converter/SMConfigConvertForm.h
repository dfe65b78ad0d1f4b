#pragma once
#include <QDialog>

#include "converter/SMConfigConversion.h"

class QFrame;
class QLabel;
class QPushButton;
class TKyvUserInformation;

// The converter's only window: it explains the conversion, runs it on the click of its button and then
// offers the way out through the same button.
class TConvertForm : public QDialog {
    Q_OBJECT

public:
    explicit TConvertForm(QWidget* owner = nullptr);

    // False when the constructor found nothing to convert and asked the program to end.
    bool Needed() const { return needed_; }
    // The pause after each progress message, so that it can be read.
    void SetStepPause(int milliseconds) { stepPause_ = milliseconds; }
    const TConvertPaths& Paths() const { return paths_; }

    QFrame* Panel1;
    QLabel* UserMsg;
    QPushButton* ContBtn;
    TKyvUserInformation* User;

public slots:
    void ContBtnClick();
    void ExitClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Convert();
    // Shows the message in the box, which grows to hold it.
    void ShowMessage(const QString& message);
    void ShowProgress(const QString& message);
    void Finish(const QString& message);

    TConvertPaths paths_;
    bool needed_ = false;
    bool converting_ = false;
    int stepPause_ = 750;
};
