#pragma once
#include <QStringList>
#include <QThread>

#include <atomic>

// Searches a folder tree for files whose names match any of a list of masks, in its own thread. What it
// finds reaches the main thread through the queued signal Found: whenever a folder's enumeration (its
// sub-folders included) ends with at least the batch size of paths waiting, and the rest at the end, also
// after a stop request.
class TFileFind : public QThread {
    Q_OBJECT

public:
    // maskText: wildcard masks separated by ";", "," or blanks; the first matching mask adds a file.
    TFileFind(const QString& root, const QString& maskText, int batchSize, QObject* parent = nullptr);

    const QStringList& Masks() const { return masks_; }
    // Asks the search to end after the directory entry it is looking at.
    void Stop() { requestInterruption(); }

signals:
    void Found(const QStringList& paths);

protected:
    void run() override;

private:
    void Search(const QString& folder);
    void DeliverFound();

    QStringList found_;
    QStringList masks_;
    QString root_;
    int batchSize_;
};
