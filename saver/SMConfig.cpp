#include "saver/SMConfig.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "components/Kyv3DClockLabel.h"
#include "components/Kyv3DLabel.h"
#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"
#include "components/KyvFXImage.h"
#include "components/KyvURLLabel.h"
#include "components/KyvUserInformation.h"
#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "piclib/SMSave.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/ExceptionBox.h"
#include "saverbase/ExportBlock.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/FolderTree.h"
#include "saver/SMConfigExport.h"
#include "saver/SMConfigWidgets.h"
#include "saver/SMSoundKit.h"
#include "saver/TransitionsPage.h"
#include "saver/mtFileFind.h"

namespace {

const QString helpFileName = QStringLiteral("Slidemere.chm");

TSMConfigPrompts DefaultPrompts(QWidget* owner)
{
    TSMConfigPrompts prompts;
    prompts.InputQuery = [owner](const QString& title, const QString& prompt, QString& value) {
        bool ok = false;
        const QString text = QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, value, &ok);
        if (ok)
            value = text;
        return ok;
    };
    // The box Ask shows now, for CloseQuestion.
    auto openBox = std::make_shared<QPointer<QMessageBox>>();
    prompts.Ask = [owner, openBox](
                      QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(icon, QApplication::applicationDisplayName(), text, buttons, owner);
        const QPointer<QMessageBox> outer = *openBox;
        *openBox = &box;
        const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
        *openBox = outer;
        return pressed;
    };
    prompts.CloseQuestion = [openBox] {
        if (*openBox)
            (*openBox)->done(QMessageBox::NoButton);
    };
    prompts.BrowseFolder = [owner](const QString& start, QString& folder) {
        const QString chosen = QFileDialog::getExistingDirectory(owner, QStringLiteral("Select folder"), start);
        if (chosen.isEmpty())
            return false;
        folder = chosen;
        return true;
    };
    prompts.ExecDialog = [](QDialog& dialog) { return dialog.exec(); };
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
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath();
}

QString UnreadableConfigurationText(const TSMUnreadableConfig& unreadable)
{
    QString text = QStringLiteral("The configuration file %1 could not be read: %2.\n\nThe groups shown are the "
                                  "defaults. ")
                       .arg(ShownPath(unreadable.path), QString::fromStdString(unreadable.reason));
    if (unreadable.keptAs.empty())
        return text + QStringLiteral("The file is left as it is; when you press OK, they are saved as %1.")
                          .arg(ShownPath(unreadable.saveTo));
    return text + QStringLiteral("When you press OK, the old file is kept as %1 and they are saved in its place.")
                      .arg(ShownPath(unreadable.keptAs));
}

} // namespace

TSMConfigForm::TSMConfigForm(TSMRegistry& displaySettings, TSMPictureList& pictures, QWidget* owner)
    : QDialog(owner)
    , pictureList(pictures)
    , settings(displaySettings)
    , sound(MakeSystemSoundKit())
{
    Prompts = DefaultPrompts(this);
    UserInfo = new TKyvUserInformation(this);
    SearchAnim = new QProgressBar(this);
    impl = std::make_shared<TSMConfigFormImpl>(settings, pictureList, Prompts, *this, *SearchAnim, *UserInfo);
    BuildForm();
    LoadConfiguration();
    sound->OnMidiNotify = [this] { ActStopExecute(nullptr); };
    sound->SetupMp3();
    lblSize->setText(QString());
}

TSMConfigForm::~TSMConfigForm()
{
    // A search still running must not reach the dialog once it is gone.
    if (impl->fileFinder) {
        impl->fileFinder->disconnect(this);
        impl->fileFinder->Stop();
        impl->fileFinder->wait();
        delete impl->fileFinder;
        impl->fileFinder = nullptr;
    }
    if (sound->Mp3Usable())
        sound->ReleaseMp3();
    // The file models read their icons from a member, so they go before the members do.
    delete folderModel;
    delete fileModel;
}

void TSMConfigForm::LoadConfiguration()
{
    settings.TakeFileOptions(pictureList.Load(UserInfo->AppDataDir().toStdString(),
        UserInfo->CommonAppDataDir().toStdString(), UserInfo->MyPictures().toStdString()));
    settings.Load();
    // Told once the dialog is up, so that the user knows why the groups are gone and where the file is.
    if (!pictureList.UnreadableConfig().path.empty()) {
        const QString text = UnreadableConfigurationText(pictureList.UnreadableConfig());
        QTimer::singleShot(0, this, [this, text] {
            RunGuarded([&] { Prompts.Ask(QMessageBox::Warning, text, QMessageBox::Ok); });
        });
    }
}

void TSMConfigForm::BuildForm()
{
    setWindowTitle(QStringLiteral("Slidemere Settings"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(11);
    setFont(arial);
    MakeActions();

    pcMain = new QTabWidget(this);
    tabImages = BuildPicturesPage();
    tabDescription = new TDescriptionsPage(*impl);
    tabColors = new TBackgroundPage(*impl);
    tabSize = new TLayoutPage(*impl);
    tabTransition = new TTransitionsPage(*impl);
    tabGroups = new TGroupsPage(*impl);
    connect(tabGroups, &TGroupsPage::GroupMoved, this, &TSMConfigForm::MoveGroupTab);
    tabAbout = BuildAboutPage();
    AddPage(tabImages, QStringLiteral("&Pictures"), QStyle::SP_DirOpenIcon, [this] { tabImagesShow(tabImages); },
        [this] { tabImagesEveryShow(tabImages); });
    AddPage(tabDescription, QStringLiteral("&Descriptions"), QStyle::SP_FileDialogDetailedView,
        [this] { tabDescription->tabDescriptionShow(tabDescription); },
        [this] { tabDescription->tabDescriptionEveryShow(tabDescription); });
    AddPage(tabColors, QStringLiteral("&Background"), QStyle::SP_DesktopIcon,
        [this] { tabColors->tabColorsShow(tabColors); }, [this] { tabColors->tabColorsEveryShow(tabColors); });
    AddPage(tabSize, QStringLiteral("&Layout"), QStyle::SP_FileDialogListView, [this] { tabSize->tabSizeShow(tabSize); },
        [this] { tabSize->tabSizeEveryShow(tabSize); });
    AddPage(tabTransition, QStringLiteral("&Transitions"), QStyle::SP_BrowserReload,
        [this] { tabTransition->tabTransitionShow(tabTransition); },
        [this] { tabTransition->tabTransitionEveryShow(tabTransition); });
    AddPage(tabGroups, QStringLiteral("&Groups"), QStyle::SP_DirIcon, [this] { tabGroups->tabGroupsShow(tabGroups); },
        [this] { tabGroups->tabGroupsEveryShow(tabGroups); });
    AddPage(tabAbout, QStringLiteral("&About"), QStyle::SP_MessageBoxInformation, {}, {});
    pcMain->setCurrentIndex(0);
    MakeKeys();
    for (QSpinBox* box : findChildren<QSpinBox*>())
        new TRangeHint(box);
    // The filter tells these controls apart, so it watches them only once all of them exist.
    for (QObject* watched : std::initializer_list<QObject*>{lvFileList, lbImageList, DescLabel, SFileLabel,
             SFolderLabel, MFolderLabel})
        watched->installEventFilter(this);
    connect(pcMain, &QTabWidget::currentChanged, this, [this](int index) {
        ShowPage(index);
        pcMainChange(pcMain);
    });

    CmdOk = new QPushButton(QStringLiteral("&OK"), this);
    SetTag(CmdOk, 1);
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    SetTag(CmdCancel, 0);
    CmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    for (QPushButton* button : {CmdOk, CmdCancel, CmdHelp})
        button->setAutoDefault(false);
    connect(CmdOk, &QPushButton::clicked, this, [this] { RunGuarded([&] { sbOkClick(CmdOk); }); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { RunGuarded([&] { sbOkClick(CmdCancel); }); });
    connect(CmdHelp, &QPushButton::clicked, this, &TSMConfigForm::CmdHelpClick);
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

QWidget* TSMConfigForm::BuildPicturesPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(BuildBrowserPanel(), 3);
    layout->addWidget(BuildMiddlePanel(), 0);
    layout->addWidget(BuildListPanel(), 4);
    return page;
}

QWidget* TSMConfigForm::BuildAboutPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* picture = new QLabel(page);
    picture->setPixmap(QPixmap::fromImage(SampleBitmap(0).scaled(160, 120)));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);
    const QString version = QCoreApplication::applicationVersion();
    for (const QString& line : {QStringLiteral("Slidemere picture slide-show screen saver"),
             QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral("4") : version),
             QStringLiteral("Build ") + (version.isEmpty() ? QStringLiteral("4") : version),
             QStringLiteral("Copyright (c) Corvane")}) {
        auto* label = new QLabel(line, page);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* mailRow = new QHBoxLayout;
    mailRow->addStretch(1);
    mailRow->addWidget(new QLabel(QStringLiteral("Direct all inquiries about Slidemere to"), page));
    auto* mail = new TKyvURLLabel(page);
    mail->setText(QStringLiteral("support@corvane.example"));
    mail->SetURL(QStringLiteral("mailto:support@corvane.example"));
    mailRow->addWidget(mail);
    mailRow->addStretch(1);
    layout->addLayout(mailRow);
    auto* webRow = new QHBoxLayout;
    webRow->addStretch(1);
    webRow->addWidget(new QLabel(QStringLiteral("Visit my webpage at "), page));
    auto* web = new TKyvURLLabel(page);
    web->setText(QStringLiteral("https://corvane.example/"));
    web->SetURL(QStringLiteral("https://corvane.example/"));
    webRow->addWidget(web);
    webRow->addStretch(1);
    layout->addLayout(webRow);
    layout->addStretch(1);
    return page;
}

void TSMConfigForm::AddPage(QWidget* page, const QString& caption, QStyle::StandardPixmap icon,
    std::function<void()> firstShow, std::function<void()> everyShow)
{
    pcMain->addTab(page, style()->standardIcon(icon), caption);
    pageShows_.push_back({std::move(firstShow), std::move(everyShow)});
}

void TSMConfigForm::ShowPage(int index)
{
    if (index < 0 || index >= static_cast<int>(pageShows_.size()))
        return;
    TPageShow& page = pageShows_[static_cast<std::size_t>(index)];
    try {
        const bool first = !page.Shown;
        page.Shown = true;
        const std::function<void()>& handler = first ? page.FirstShow : page.EveryShow;
        if (handler)
            handler();
    } catch (const std::exception& error) {
        ShowExceptionBox(error);
    }
}

void TSMConfigForm::tabImagesShow(QObject* sender)
{
    impl->BuildCombinedMask();
    SoundOnBox->setChecked(settings.SoundEnabled);
    lbImageList->SetFileMask(QString::fromStdString(impl->fileMasks[0]));
    fileModel->setNameFilters(QString::fromStdString(impl->fileMasks[0]).split(';', Qt::SkipEmptyParts));
    impl->LoadSampleBitmaps();
    if (pictureList.GroupCount() == 1 && pictureList.PicFolderCount() >= 1 && !pictureList.GetGroup(0).IsOn()) {
        CmdShowFolders->setChecked(true);
        CmdShowListClick(CmdShowFolders);
    }
    FillFavDirMenu();

    impl->filling = true;
    // Without a startup folder the browser starts where the user's pictures are, and that is the startup
    // folder from then on; the program's own folder is only the record's stand-in for none.
    SetSelectedFolder(QDir::homePath());
    SetSelectedFolder(UserInfo->MyPictures());
    if (settings.StartupDirectory.empty() || settings.StartupDirectory == TSMRegistry().StartupDirectory)
        settings.StartupDirectory = SelectedFolder().toStdString();
    else
        SetSelectedFolder(QString::fromStdString(settings.StartupDirectory));
    cbPreview->setChecked(settings.Preview);
    sbTime->setValue(settings.DisplayTime);
    SwitchGroupsBox->setChecked(settings.SwitchGroups);
    SwitchGroupsTime->setValue(settings.GroupSwitchTime);
    SetLastBox->setChecked(settings.LastAsWP);
    if (QAbstractButton* order = dispOrderGroup->button(settings.DisplaySequence))
        order->setChecked(true);
    impl->filling = false;
    tabImagesEveryShow(sender);
}

void TSMConfigForm::tabImagesEveryShow(QObject*)
{
    ItemCopy->clear();
    ItemMove->clear();
    TStrList names;
    pictureList.GetGroupNames(&names);
    for (const std::string& name : names) {
        const QString caption = QString::fromStdString(name);
        ItemCopy->addAction(MakeGroupMenuItem(CopyMenu, caption, 1, [this](QAction* item) { ItemMoveClick(item); }));
        ItemMove->addAction(MakeGroupMenuItem(CopyMenu, caption, 2, [this](QAction* item) { ItemMoveClick(item); }));
    }
    if (!CmdShowFolders->isChecked()) {
        SetSubmenuEntryEnabled(impl->groupIndex, false);
        RefillGroupTabs();
        const QSignalBlocker blocker(tbImageGroups);
        tbImageGroups->setCurrentIndex(impl->groupIndex);
        RefillImageList();
    }
    ClearPreview();
    const TSMExportSettings looks = LooksOf(settings);
    ApplyGradient(*imgPreview, looks);
    ApplyFrame(*imgPreview, looks, SlidemereLooks);
    ApplyStretch(*imgPreview, looks);
}

void TSMConfigForm::pcMainChange(QObject*)
{
    const bool hasRow = lbImageList->currentRow() >= 0;
    const bool pictureEdits = impl->listKind == ltPictures && hasRow;
    edDisplayText->setEnabled(pictureEdits);
    SoundFileBox->setEnabled(pictureEdits);
    SoundFileBrowse->setEnabled(pictureEdits);
    CmdRandSound->setEnabled(pictureEdits);
    const bool folderEdits = impl->listKind == 3 && hasRow;
    SubfolderGroups->setEnabled(folderEdits);
    SoundFolderBox->setEnabled(folderEdits);
    SoundFolderBrowse->setEnabled(folderEdits);
    MusicFolderBox->setEnabled(folderEdits);
    MusicFolderBrowse->setEnabled(folderEdits);
    helpContext = pageHelpContexts[static_cast<std::size_t>(std::max(0, pcMain->currentIndex()))];
}

void TSMConfigForm::sbOkClick(QObject* sender)
{
    if (!sender || !MayCloseDuringExport())
        return;
    if (impl->fileFinder)
        StopSearch();
    ActStopExecute(nullptr);
    if (TagOf(sender) == 1) {
        try {
            SaveSettingsAndPictures(settings, pictureList);
        } catch (const std::exception& error) {
            ShowExceptionBox(QString::fromStdString(error.what()));
            return;
        }
    }
    closed = true;
    close();
}

void TSMConfigForm::CmdHelpClick()
{
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(settings.SupportDir));
    const QString helpFile = folder + helpFileName;
    if (!QFileInfo(helpFile).isFile()) {
        Ask(QMessageBox::Information,
            QStringLiteral("No help is installed for Slidemere.\n\nThe help is read from the file \"%1\" in the "
                           "folder %2, and there is no such file there. Copy %1 into that folder to read the help.")
                .arg(helpFileName, folder));
        return;
    }
    if (!Prompts.ShowHelp(helpFile, helpContext))
        Ask(QMessageBox::Information,
            QStringLiteral("The help file %1 could not be opened: no program on this computer opens help files of "
                           "this kind (.chm). Install a viewer for .chm files and try again.")
                .arg(helpFile));
}

void TSMConfigForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const int page = pcMain->currentIndex();
    if (page >= 0 && !pageShows_[static_cast<std::size_t>(page)].Shown)
        ShowPage(page);
}

void TSMConfigForm::keyPressEvent(QKeyEvent* event)
{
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
    if (!impl->exporter)
        return true;
    const QMessageBox::StandardButton answer = impl->AskLeavingDuringExport();
    // An export that ended while the question was open has withdrawn it: the user's close goes on.
    if (!impl->exporter)
        return answer != QMessageBox::Cancel;
    if (answer != QMessageBox::Ok)
        return false;
    // Leaving means giving the export up: it stops now instead of running on behind a closed window.
    StopExport(*impl);
    return true;
}

void TSMConfigForm::closeEvent(QCloseEvent* event)
{
    // The close box is Cancel, and like Cancel it does not leave an export running behind a closed window.
    if (!closed && !MayCloseDuringExport()) {
        event->ignore();
        return;
    }
    ActStopExecute(nullptr);
    closed = true;
    event->accept();
    QDialog::closeEvent(event);
}

QMessageBox::StandardButton TSMConfigForm::Ask(
    QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    return impl->Ask(icon, text, buttons);
}

QAction* TSMConfigForm::MakeGroupMenuItem(
    QMenu* menu, const QString& caption, int tag, const std::function<void(QAction*)>& handler)
{
    auto* item = new QAction(caption, menu);
    SetTag(item, tag);
    QObject::connect(item, &QAction::triggered, item, [item, handler] { RunGuarded([&] { handler(item); }); });
    return item;
}

void TSMConfigForm::FoundFiles(const QStringList& paths)
{
    FoundFilesBox->setUpdatesEnabled(false);
    FoundFilesBox->addItems(paths);
    FoundFilesBox->setUpdatesEnabled(true);
}

void TSMConfigForm::UpdateActions()
{
    for (QAction* action : {ActGotoDirectory, ActMoveToTop, ActMoveUp, ActMoveDown, ActMoveToBottom, ActRemove})
        SMListActionUpdater(action);
    ActAddUpdate(ActAdd);
    ActSoundUpdate(ActPlay);
    ActSoundUpdate(ActStop);
    ActSearchUpdate(ActSearch);
    tabColors->UpdateActions();
}
