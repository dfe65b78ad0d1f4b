/*
 * Builds and runs the settings dialog. The constructor first wires the user prompts, the private
 * part and the pages, then loads the picture list and the display settings. If a file could not be
 * read, it warns about it once the event loop runs. Each tab change runs that page's first-show or
 * every-show handler and switches the help context, and a timer keeps the pages' actions up to
 * date. OK stops search and playback, saves both stores and reports any file set aside that the
 * opening warning did not already name; Cancel, Escape and the close box close without saving, and
 * with an export running every way out first asks through MayCloseDuringExport.
 */
#include "saver/SMConfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "components/KyvUserInformation.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "piclib/SMSave.h"
#include "saverbase/ExceptionBox.h"
#include "saver/SMConfigExport.h"
#include "saver/SMConfigWidgets.h"

namespace {

// CmdHelpClick appends this name directly to the support folder and adds no separator between
// them.
const QString helpFileName = QStringLiteral("Slidemere.chm");

// Fills each prompt hook with a modal Qt dialog parented to owner; the returned struct is assigned
// to Prompts before the private part is created with it.
TSMConfigPrompts DefaultPrompts(QWidget* owner)
{
    TSMConfigPrompts prompts;
    // InputQuery changes value only when the user confirms; on cancel it returns false and value
    // keeps the text it came in with.
    prompts.InputQuery = [owner](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        const QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
    // The box Ask shows now, for CloseQuestion.
    auto openBox = std::make_shared<QPointer<QMessageBox>>();
    // Ask runs its box on the stack and remembers the box that was open before it, putting it back
    // afterwards, so nested Ask calls always leave openBox on the innermost box still running.
    prompts.Ask = [owner, openBox](
                      QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, owner);
        const QPointer<QMessageBox> outer = *openBox;
        *openBox = &box;
        // exec blocks in a nested event loop; CloseQuestion can end it from there with NoButton,
        // which Ask then returns to its caller.
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        *openBox = outer;
        return pressed;
    };
    // CloseQuestion closes only the innermost open box; the QPointer turns null once that box is
    // destroyed, so a call with no box open does nothing.
    prompts.CloseQuestion = [openBox] {
        if (*openBox)
            (*openBox)->done(QMessageBox::NoButton);
    };
    prompts.BrowseFolder = [owner](const QString& start, QString& folder) {
        const QString chosen = QFileDialog::getExistingDirectory(owner, QStringLiteral("Select folder"), start);
        // An empty result means the user cancelled; folder then keeps its old value and false is
        // returned.
        if (chosen.isEmpty())
            return false;
        folder = chosen;
        return true;
    };
    prompts.ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
    // Opens the help file as a local URL with the context number as its fragment, so context 200
    // gives a URL ending in #200; the result tells whether any program took the URL.
    prompts.ShowHelp = [](const QString& helpFile, int context) {
        QUrl url = QUrl::fromLocalFile(helpFile);
        url.setFragment(QString::number(context));
        return QDesktopServices::openUrl(url);
    };
    return prompts;
}

// A file as the user finds it, also when the load named it relative to the current folder.
QString ShownPath(const std::string& path)
{
    // absoluteFilePath resolves a relative path against the current folder without checking that
    // the file exists.
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

// Builds the warning for a configuration file that failed to load: what is shown instead (the
// groups of shownFrom, or the defaults when shownFrom is empty), then either where OK saves when
// keptAs is empty or under which name the old file is kept.
QString UnreadableConfigurationText(const TSMUnreadableConfig& unreadable)
{
    QString text = QStringLiteral("The configuration file %1 could not be read: %2.\n\n")
                       .arg(ShownPath(unreadable.path), QString::fromStdString(unreadable.reason));
    text += unreadable.shownFrom.empty()
        ? QStringLiteral("The groups shown are the defaults. ")
        : QStringLiteral("The groups shown are those of %1. ").arg(ShownPath(unreadable.shownFrom));
    if (unreadable.keptAs.empty())
        return text + QStringLiteral("The file is left as it is; when you press OK, they are saved as %1.")
                          .arg(ShownPath(unreadable.saveTo));
    return text + QStringLiteral("When you press OK, the old file is kept as %1 and they are saved in its place.")
                      .arg(ShownPath(unreadable.keptAs));
}

// Unlike the configuration text this one has no branches: it always reports the defaults and a
// copy kept at keptAs.
QString UnreadableSettingsText(const TSMUnreadableConfig& unreadable)
{
    return QStringLiteral("The settings file %1 could not be read: %2.\n\nThe display settings shown are the "
                          "defaults. When you press OK, the old file is kept as %3 and they are saved in its place.")
        .arg(ShownPath(unreadable.path), QString::fromStdString(unreadable.reason), ShownPath(unreadable.keptAs));
}

} // namespace

// The prompts, user information and progress bar exist before the private part, which is handed
// references to them; BuildForm then creates the pages on that part, and LoadConfiguration fills
// the data they show.
TSMConfigForm::TSMConfigForm(TSMRegistry& settings, TSMPictureList& pictures, QWidget* owner)
    : QDialog(owner)
{
    Prompts = DefaultPrompts(this);
    UserInfo = new TKyvUserInformation(this);
    SearchAnim = new QProgressBar(this);
    impl_ = std::make_shared<TSMConfigFormImpl>(settings, pictures, Prompts, *this, *SearchAnim, *UserInfo);
    BuildForm();
    LoadConfiguration();
}

TSMConfigForm::~TSMConfigForm()
{
    // A control that loses the focus while it is being destroyed would tell its watchers about it half gone.
    if (QWidget* focus = focusWidget())
        focus->clearFocus();
    // The pages work on the private part to their end, so they go before it does.
    delete pcMain;
}

void TSMConfigForm::LoadConfiguration()
{
    TSMPictureList& pictures = impl_->Pictures();
    // The picture list loads first, from the application data, common data and pictures folders,
    // and the file options it returns go to the settings before the settings read their own file.
    impl_->Settings().TakeFileOptions(pictures.Load(UserInfo->AppDataDir().toStdString(),
        UserInfo->CommonAppDataDir().toStdString(), UserInfo->MyPictures().toStdString()));
    impl_->Settings().Load();
    // Told once the dialog is up, so that the user knows why the groups or the display settings are gone and
    // where the file is.
    QStringList texts;
    // A non-empty path marks a file that failed to load; its keptAs name is recorded so that
    // KeptAsideAfterSave does not tell it a second time after OK.
    if (!pictures.UnreadableConfig().path.empty()) {
        texts << UnreadableConfigurationText(pictures.UnreadableConfig());
        announcedKeptAs_ << ShownPath(pictures.UnreadableConfig().keptAs);
    }
    const TSMUnreadableConfig& settingsFile = impl_->Settings().UnreadableFile();
    if (!settingsFile.path.empty()) {
        texts << UnreadableSettingsText(settingsFile);
        announcedKeptAs_ << ShownPath(settingsFile.keptAs);
    }
    if (!texts.isEmpty()) {
        const QString text = texts.join(QStringLiteral("\n\n"));
        // The zero-delay timer fires on the first pass of the event loop, after the constructor
        // has returned.
        QTimer::singleShot(0, this, [this, text] {
            RunGuarded([&] { Prompts.Ask(QMessageBox::Warning, text, QMessageBox::Ok); });
        });
    }
}

// Collects, after a save, one paragraph per file set aside: files another program wrote meanwhile,
// then unreadable files whose kept-aside name the opening warning did not already give.
QString TSMConfigForm::KeptAsideAfterSave() const
{
    QStringList texts;
    const TSMPictureList& pictures = impl_->Pictures();
    if (!pictures.OtherConfigKeptAs().empty())
        texts << QStringLiteral("While this dialog was open, another program wrote the configuration file %1. "
                                "That file is kept as %2, and the groups and picture folders of this dialog are "
                                "saved in its place.")
                     .arg(ShownPath(pictures.ConfigPath()), ShownPath(pictures.OtherConfigKeptAs()));
    const platform::OtherHiveWrite& otherSettings = impl_->Settings().OtherWrite();
    if (!otherSettings.keptAs.empty()) {
        // merged tells whether the other program's values were saved alongside this dialog's or
        // replaced by them.
        const QString text = otherSettings.merged
            ? QStringLiteral("While this dialog was open, another program wrote the settings file %1. That file is "
                             "kept as %2; its values are saved too, except where this dialog sets the same display "
                             "settings.")
            : QStringLiteral("While this dialog was open, another program wrote the settings file %1. That file is "
                             "kept as %2, and the display settings of this dialog are saved in its place.");
        texts << text.arg(ShownPath(otherSettings.file), ShownPath(otherSettings.keptAs));
    }
    const TSMUnreadableConfig& config = pictures.UnreadableConfig();
    // Names are compared as absolute paths, the same form LoadConfiguration stored, so an
    // unreadable file announced at opening is left out here.
    if (!config.keptAs.empty() && !announcedKeptAs_.contains(ShownPath(config.keptAs)))
        texts << QStringLiteral("The configuration file %1 could not be read. It is kept as %2.")
                     .arg(ShownPath(config.path), ShownPath(config.keptAs));
    const TSMUnreadableConfig& settingsFile = impl_->Settings().UnreadableFile();
    if (!settingsFile.keptAs.empty() && !announcedKeptAs_.contains(ShownPath(settingsFile.keptAs)))
        texts << QStringLiteral("The settings file %1 could not be read. It is kept as %2, and the display "
                                "settings are saved in its place.")
                     .arg(ShownPath(settingsFile.path), ShownPath(settingsFile.keptAs));
    return texts.join(QStringLiteral("\n\n"));
}

void TSMConfigForm::BuildForm()
{
    setWindowTitle(QStringLiteral("Slidemere Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(11);
    setFont(arial);

    // The pages are added before currentChanged is connected, so adding them runs no show
    // handlers; the first page's handler runs later from showEvent.
    pcMain = new QTabWidget(this);
    BuildPages();
    pcMain->setCurrentIndex(0);
    // Only spin boxes that exist at this point get a range hint; one created later gets none.
    for (QSpinBox* box : findChildren<QSpinBox*>())
        new TRangeHint(box);
    // A tab change first runs the page's show handler, then updates the pictures page's edits and
    // the help context.
    ConnectGuarded(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        ShowPage(index);
        pcMainChange(pcMain);
    });
    // The actions' enabled states follow the dialog's state while the user works, as idle updates do.
    auto* idle = new QTimer(this);
    // Polls every 150 ms for as long as the dialog lives, keeping the enabled states current
    // without any event to trigger them.
    idle->setInterval(150);
    ConnectGuarded(idle, &QTimer::timeout, this, [this] { UpdateActions(); });
    idle->start();

    CmdOk = new QPushButton(QStringLiteral("&OK"), this);
    // The tag tells sbOkClick whether to save: 1 for OK, 0 for Cancel.
    SetTag(CmdOk, 1);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    SetTag(CmdCancel, 0);
    CmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    // With autoDefault off, no button becomes the default when it gets focus, so Enter in a field
    // presses neither OK nor Cancel.
    for (QPushButton* button : {CmdOk, CmdCancel, CmdHelp})
        button->setAutoDefault(false);
    ConnectGuarded(CmdOk, &QPushButton::clicked, this, [this] { sbOkClick(CmdOk); });
    ConnectGuarded(CmdCancel, &QPushButton::clicked, this, [this] { sbOkClick(CmdCancel); });
    ConnectGuarded(CmdHelp, &QPushButton::clicked, this, [this] { CmdHelpClick(); });
    // A range of 0 to 0 makes the bar run as a busy indicator; it stays hidden until a file search
    // starts.
    SearchAnim->setRange(0, 0);
    SearchAnim->setTextVisible(false);
    SearchAnim->setMaximumWidth(120);
    SearchAnim->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SearchAnim);
    bottom->addStretch(1);
    bottom->addWidget(CmdOk);
    bottom->addWidget(CmdCancel);
    bottom->addWidget(CmdHelp);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pcMain, 1);
    layout->addLayout(bottom);
    resize(960, 600);
}

void TSMConfigForm::BuildPages()
{
    // The order of the pages here sets the tab indices, and those index both pageShows_ and
    // pageHelpContexts_; the seven pages match its seven contexts.
    TSMConfigFormImpl& dialog = *impl_;
    tabImages = new TPicturesPage(dialog);
    tabDescription = new TDescriptionsPage(dialog);
    tabColors = new TBackgroundPage(dialog);
    tabSize = new TLayoutPage(dialog);
    tabTransition = new TTransitionsPage(dialog);
    tabGroups = new TGroupsPage(dialog);
    tabAbout = new TAboutPage;
    // A group moved on the groups page moves its tab on the pictures page to the same place.
    ConnectGuarded(tabGroups, &TGroupsPage::GroupMoved, this,
        [this](int from, int to) { tabImages->MoveGroupTab(from, to); });

    AddPage(tabImages, QStringLiteral("&Pictures"), QStyle::SP_DirOpenIcon,
        [this] { tabImages->tabImagesShow(tabImages); }, [this] { tabImages->tabImagesEveryShow(tabImages); });
    AddPage(tabDescription, QStringLiteral("&Descriptions"), QStyle::SP_FileDialogDetailedView,
        [this] { tabDescription->tabDescriptionShow(tabDescription); },
        [this] { tabDescription->tabDescriptionEveryShow(tabDescription); });
    AddPage(tabColors, QStringLiteral("&Background"), QStyle::SP_DesktopIcon,
        [this] { tabColors->tabColorsShow(tabColors); }, [this] { tabColors->tabColorsEveryShow(tabColors); });
    AddPage(tabSize, QStringLiteral("&Layout"), QStyle::SP_FileDialogListView,
        [this] { tabSize->tabSizeShow(tabSize); }, [this] { tabSize->tabSizeEveryShow(tabSize); });
    AddPage(tabTransition, QStringLiteral("&Transitions"), QStyle::SP_BrowserReload,
        [this] { tabTransition->tabTransitionShow(tabTransition); },
        [this] { tabTransition->tabTransitionEveryShow(tabTransition); });
    AddPage(tabGroups, QStringLiteral("&Groups"), QStyle::SP_DirIcon,
        [this] { tabGroups->tabGroupsShow(tabGroups); }, [this] { tabGroups->tabGroupsEveryShow(tabGroups); });
    // The About page has no show handlers; ShowPage marks it shown and calls nothing.
    AddPage(tabAbout, QStringLiteral("&About"), QStyle::SP_MessageBoxInformation, {}, {});
}

void TSMConfigForm::AddPage(QWidget* page, const QString& caption, QStyle::StandardPixmap icon,
    std::function<void()> firstShow, std::function<void()> everyShow)
{
    pcMain->addTab(page, style()->standardIcon(icon), caption);
    // pageShows_ grows with each tab, so handler entry i belongs to tab i.
    pageShows_.push_back({std::move(firstShow), std::move(everyShow)});
}

void TSMConfigForm::ShowPage(int index)
{
    // Guards against -1, which QTabWidget reports when it has no current tab.
    if (index < 0 || index >= static_cast<int>(pageShows_.size()))
        return;
    TPageShow& page = pageShows_[static_cast<std::size_t>(index)];
    try {
        const bool first = !page.Shown;
        // Shown is set before the handler runs, so a handler that throws still counts the page as
        // shown, and its first-show handler never runs twice.
        page.Shown = true;
        const std::function<void()>& handler = first ? page.FirstShow : page.EveryShow;
        if (handler)
            handler();
    } catch (const std::exception& error) {
        // An exception from a handler is shown and ends there; the tab change itself stays in
        // effect.
        ShowExceptionBox(error);
    }
}

void TSMConfigForm::pcMainChange(QObject*)
{
    tabImages->EnableEditsForCurrentRow();
    // max turns a current index of -1 into 0, so the first page's context is used then.
    helpContext_ = pageHelpContexts_[static_cast<std::size_t>(std::max(0, pcMain->currentIndex()))];
}

void TSMConfigForm::sbOkClick(QObject* sender)
{
    // Without a sender, or when the user declines to leave a running export, nothing happens.
    if (!sender || !MayCloseDuringExport())
        return;
    // Search and playback stop for both OK and Cancel, before anything is saved.
    if (impl_->fileFinder)
        tabImages->StopSearch();
    tabImages->ActStopExecute(nullptr);
    if (TagOf(sender) == 1) {
        try {
            // A failed save returns before closing, so the dialog stays open with the user's edits
            // in place.
            SaveSettingsAndPictures(impl_->Settings(), impl_->Pictures());
        } catch (const std::exception& error) {
            ShowExceptionBox(QString::fromStdString(error.what()));
            return;
        }
        const QString keptAside = KeptAsideAfterSave();
        if (!keptAside.isEmpty())
            Prompts.Ask(QMessageBox::Information, keptAside, QMessageBox::Ok);
    }
    // With closed_ set, closeEvent does not ask the export question a second time.
    closed_ = true;
    close();
}

void TSMConfigForm::CmdHelpClick()
{
    // toNativeSeparators makes the folder read as native in the message shown when the help file
    // is missing.
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(impl_->Settings().SupportDir));
    const QString helpFile = folder + helpFileName;
    // The file is checked first so the message can name the folder it belongs in.
    if (!QFileInfo(helpFile).isFile()) {
        impl_->Ask(QMessageBox::Information,
            QStringLiteral("No help is installed for Slidemere.\n\nThe help is read from the file \"%1\" in the "
                           "folder %2, and there is no such file there. Copy %1 into that folder to read the help.")
                .arg(helpFileName, folder));
        return;
    }
    if (!Prompts.ShowHelp(helpFile, helpContext_))
        impl_->Ask(QMessageBox::Information,
            QStringLiteral("The help file %1 could not be opened: no program on this computer opens help files of "
                           "this kind (.chm). Install a viewer for .chm files and try again.")
                .arg(helpFile));
}

void TSMConfigForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const int page = pcMain->currentIndex();
    // The first page's first-show handler runs here, since that tab was already current when the
    // change signal was connected; later shows of the dialog find it shown.
    if (page >= 0 && !pageShows_[static_cast<std::size_t>(page)].Shown)
        ShowPage(page);
}

void TSMConfigForm::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through CmdCancel's click, so it takes the same path, and the same export
    // question, as Cancel.
    if (event->key() == Qt::Key_Escape) {
        CmdCancel->click();
        return;
    }
    if (event->key() == Qt::Key_F1) {
        CmdHelpClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TSMConfigForm::MayCloseDuringExport()
{
    if (!impl_->exporter)
        return true;
    // The export can finish while this question is open; the check that follows covers that case.
    const QMessageBox::StandardButton answer = impl_->AskLeavingDuringExport();
    // An export that ended while the question was open has withdrawn it: the user's close goes on.
    if (!impl_->exporter)
        return answer != QMessageBox::Cancel;
    if (answer != QMessageBox::Ok)
        return false;
    // Leaving means giving the export up: it stops now instead of running on behind a closed window.
    StopExport(*impl_);
    return true;
}

void TSMConfigForm::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel, and like Cancel it does not leave an export running behind a closed window.
    if (!closed_ && !MayCloseDuringExport()) {
        event->ignore();
        return;
    }
    // Playback stops on every accepted close, including one from OK or Cancel, which already
    // stopped it.
    tabImages->ActStopExecute(nullptr);
    closed_ = true;
    event->accept();
    QDialog::closeEvent(event);
}

void TSMConfigForm::UpdateActions()
{
    // Only the pictures and background pages have action updaters to run.
    tabImages->UpdateActions();
    tabColors->UpdateActions();
}
