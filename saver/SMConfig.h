#pragma once
#include <QDialog>
#include <QStringList>
#include <QStyle>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "saver/AboutPage.h"
#include "saver/BackgroundPage.h"
#include "saver/DescriptionsPage.h"
#include "saver/GroupsPage.h"
#include "saver/LayoutPage.h"
#include "saver/PicturesPage.h"
#include "saver/SMConfigImpl.h"
#include "saver/TransitionsPage.h"

class QProgressBar;
class QPushButton;
class QTabWidget;
class TKyvUserInformation;
class TSMPictureList;
class TSMRegistry;

// Slidemere's settings dialog: loads the picture list and the display settings it is given, shows its pages,
// which edit both in place, and writes both only on OK.
class TSMConfigForm : public QDialog {
    Q_OBJECT

public:
    TSMConfigForm(TSMRegistry& settings, TSMPictureList& pictures, QWidget* owner = nullptr);
    ~TSMConfigForm() override;

    TSMConfigFormImpl& Impl() { return *impl_; }
    TSMConfigPrompts Prompts;
    bool Closed() const { return closed_; }

    void pcMainChange(QObject* sender);
    void sbOkClick(QObject* sender);
    void CmdHelpClick();
    // Runs the pages' action updaters, as the idle time of the event loop does.
    void UpdateActions();

    QTabWidget* pcMain;
    TPicturesPage* tabImages;
    TDescriptionsPage* tabDescription;
    TBackgroundPage* tabColors;
    TLayoutPage* tabSize;
    TTransitionsPage* tabTransition;
    TGroupsPage* tabGroups;
    TAboutPage* tabAbout;
    QPushButton* CmdOk;
    QPushButton* CmdCancel;
    QPushButton* CmdHelp;
    QProgressBar* SearchAnim;
    TKyvUserInformation* UserInfo;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildForm();
    void BuildPages();
    // Adds a page to pcMain with its first-show and every-show handlers.
    void AddPage(QWidget* page, const QString& caption, QStyle::StandardPixmap icon, std::function<void()> firstShow,
                 std::function<void()> everyShow);
    // Runs a page's show handler: the first-show handler once, then the every-show handler.
    void ShowPage(int index);
    void LoadConfiguration();
    // What the save kept aside that the dialog did not tell when it opened; empty when nothing.
    QString KeptAsideAfterSave() const;
    // With an export running, asks whether to leave anyway and stops the export if so; true when the
    // dialog may close.
    bool MayCloseDuringExport();

    std::shared_ptr<TSMConfigFormImpl> impl_;
    // The show handlers of each page, in page order, and whether it was shown.
    struct TPageShow {
        std::function<void()> FirstShow;
        std::function<void()> EveryShow;
        bool Shown = false;
    };
    std::vector<TPageShow> pageShows_;
    // The help context the help button opens: the form's own until the first page change.
    int helpContext_ = 10;
    bool closed_ = false;
    // The names under which the dialog said, when it opened, that OK keeps a file aside.
    QStringList announcedKeptAs_;
    // The help context of each page, in page order.
    static constexpr std::array<int, 7> pageHelpContexts_ = {100, 200, 300, 400, 500, 600, 700};
};
