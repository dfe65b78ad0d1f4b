#pragma once
// The settings dialog without a user, shared by its tests: a small configuration, the questions the
// dialog asks answered by a script, and functions that read the dialog's lists.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QThread>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "piclib/SMLPicList.h"
#include "piclib/SMReg.h"
#include "platform/ShellFolders.h"
#include "saverbase/ExceptionBox.h"
#include "saver/FolderTree.h"
#include "saver/SMConfig.h"
#include "support/TempDir.h"

// Texts in failure messages as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace configtest {

namespace fs = std::filesystem;

inline constexpr const char* configText = R"(<?xml version="1.0" ?>
<config>
<groups>
<group name="Cats" on="true">
<pictures count="5">
<picture file="/p/a.jpg" sound="">a</picture>
<picture file="/p/b.jpg" sound="">b</picture>
<picture file="/p/c.jpg" sound="">c</picture>
<picture file="/p/d.jpg" sound="">d</picture>
<picture file="/p/e.jpg" sound="">e</picture>
</pictures>
<sounds count="1"><soundfile file="/s/meow.wav" /></sounds>
</group>
<group name="Dogs" on="false">
<pictures count="1"><picture file="/p/a.jpg" sound="">dog</picture></pictures>
</group>
</groups>
<picfolders>
<picfolder pics="/photos/one" on="true" subdir_groups="no" />
<picfolder pics="/photos/two" on="false" subdir_groups="yes" />
</picfolders>
</config>
)";

inline QStringList Rows(const QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

inline QList<int> SelectedRows(const QListWidget* list)
{
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

inline void Select(QListWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->item(row)->setSelected(true);
    if (rows.size() > 0)
        list->setCurrentRow(*rows.begin(), QItemSelectionModel::NoUpdate);
}

// Keys as the user types them, so that the edit counts the change as the user's.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
    }
}

// The pictures of a group of the list, in group order.
inline std::vector<std::string> GroupPictures(TSMPictureList& list, unsigned group)
{
    TStrList rows;
    list.GetGroup(group).FillStrings(&rows, ltPictures);
    return rows;
}

// Runs the event loop until the condition holds, with patience enough for a loaded machine or a sanitizer
// build; false when it never did.
inline bool WaitUntil(const std::function<bool()>& condition)
{
    for (QDeadlineTimer patience(20000); !patience.hasExpired() && !condition();) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    return condition();
}

// The names the file list shows for the folder it shows.
inline QStringList ShownFiles(const TSMConfigForm& dialog)
{
    const QAbstractItemModel* model = dialog.tabImages->Browser().lvFileList->model();
    const QModelIndex root = dialog.tabImages->Browser().lvFileList->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

class ConfigDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetExceptionBoxForTesting([this](const QString& message) { exceptions_ << message; });
        WriteConfig(configText);
    }

    void TearDown() override
    {
        form_.reset();
        SetExceptionBoxForTesting({});
    }

    void WriteConfig(const char* text)
    {
        fs::create_directories(ConfigPath().parent_path());
        std::ofstream(ConfigPath(), std::ios::binary) << text;
    }

    static fs::path ConfigPath() { return fs::path(platform::ApplicationDataFolder()) / "Slidemere" / "Slidemere.xml"; }

    TSMConfigForm& Open()
    {
        form_ = std::make_unique<TSMConfigForm>(settings_, pictureList_);
        form_->Prompts.InputQuery = [this](const QString& title, const QString&, QString& value) {
            titles_ << title;
            if (inputs_.empty())
                return false;
            value = inputs_.front();
            inputs_.pop_front();
            return true;
        };
        form_->Prompts.Ask = [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            messages_ << text;
            return answer_;
        };
        form_->Prompts.BrowseFolder = [this](const QString&, QString& folder) {
            folder = browsedFolder_;
            return !folder.isEmpty();
        };
        form_->Prompts.ExecDialog = [this](QDialog& dialog) { return dialogScript_ ? dialogScript_(dialog) : 0; };
        form_->show();
        QApplication::processEvents();
        return *form_;
    }

    std::vector<std::string> GroupPictures(unsigned group) { return configtest::GroupPictures(pictureList_, group); }

    void ShowPage(QWidget* page)
    {
        form_->pcMain->setCurrentWidget(page);
        QApplication::processEvents();
    }

    testsupport::ScopedUserFolders folders_;
    // What the dialog edits; they outlive every dialog the test opens.
    TSMRegistry settings_;
    TSMPictureList pictureList_;
    std::unique_ptr<TSMConfigForm> form_;
    std::deque<QString> inputs_;
    QStringList titles_;
    QStringList messages_;
    QStringList exceptions_;
    QString browsedFolder_;
    QMessageBox::StandardButton answer_ = QMessageBox::Yes;
    std::function<int(QDialog&)> dialogScript_;
};

} // namespace configtest
