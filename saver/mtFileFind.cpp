/*
 * Walks a folder tree in name order on the search thread, collecting the paths of files that match
 * a mask. Search goes into each real sub-folder before moving on and checks the batch after each
 * folder. run delivers whatever remains.
 */
#include "saver/mtFileFind.h"

#include <QDir>
#include <QFileInfo>

#include "components/WildcardMatch.h"
#include "piclib/SMLText.h"

TFileFind::TFileFind(const QString& root, const QString& maskText, int batchSize, QObject* parent)
    : QThread(parent)
    , root_(root)
    , batchSize_(batchSize)
{
    std::string commaText = maskText.toStdString();
    // Semicolons become commas so that both separators split alike.
    ReplaceChar(commaText, ';', ',');
    for (const std::string& mask : SplitCommaText(commaText))
        masks_ << QString::fromStdString(mask);
}

void TFileFind::run()
{
    Search(root_);
    if (!found_.isEmpty())
        DeliverFound();
}

void TFileFind::Search(const QString& folder)
{
    const QString separator = folder.endsWith('/') ? QString() : QStringLiteral("/");
    // Links to folders are not followed: a link back up the tree would make the search endless.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        if (isInterruptionRequested())
            break;
        const QString path = folder + separator + entry.fileName();
        if (entry.isDir()) {
            if (!entry.isSymLink())
                Search(path);
            continue;
        }
        for (const QString& mask : masks_) {
            if (WildcardMatch(entry.fileName(), mask)) {
                found_ << path;
                break;
            }
        }
    }
    // Checked once per folder, so a batch can exceed the size: with a size of 100, 90 paths
    // waiting and 30 more matches here, 120 go at once.
    if (found_.size() >= batchSize_)
        DeliverFound();
}

void TFileFind::DeliverFound()
{
    emit Found(found_);
    found_.clear();
}
