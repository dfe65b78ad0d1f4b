#pragma once
#include <QDialog>

class QLabel;
class TKyvURLLabel;

// Who made the standalone saver and with what.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // programFile names the saver for the caption; the running program's file when empty.
    TAboutForm(QWidget* owner, const QString& description, const QString& creator, const QString& programFile = {});

    QLabel* DescLabel = nullptr;
    QLabel* ByLabel = nullptr;
    TKyvURLLabel* LinkLabel = nullptr;
};
