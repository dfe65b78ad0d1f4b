#pragma once
#include <QWidget>

// The settings dialog's About page: what the program is, its version, and where to reach its maker.
class TAboutPage : public QWidget {
    Q_OBJECT

public:
    TAboutPage();
};
