#pragma once
#include <QObject>
#include <QString>

// The logged-on user's name and the shell folders the programs build their paths from. Filled once when
// made; the properties are read-only (setting one through the property system changes nothing) and are
// never stored with a form.
class TKyvUserInformation : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Username READ Username STORED false CONSTANT)
    Q_PROPERTY(QString AppDataDir READ AppDataDir STORED false CONSTANT)
    Q_PROPERTY(QString CommonAppDataDir READ CommonAppDataDir STORED false CONSTANT)
    Q_PROPERTY(QString WinDir READ WinDir STORED false CONSTANT)
    Q_PROPERTY(QString MyDocuments READ MyDocuments STORED false CONSTANT)
    Q_PROPERTY(QString MyPictures READ MyPictures STORED false CONSTANT)

public:
    explicit TKyvUserInformation(QObject* owner = nullptr);

    QString Username() const { return username_; }
    QString AppDataDir() const { return appDataDir_; }             // XDG config home
    QString CommonAppDataDir() const { return commonAppDataDir_; } // last XDG config dir
    QString WinDir() const { return winDir_; }                     // XDG data home
    QString MyDocuments() const { return myDocuments_; }
    QString MyPictures() const { return myPictures_; }

private:
    QString username_;
    QString appDataDir_;
    QString commonAppDataDir_;
    QString winDir_;
    QString myDocuments_;
    QString myPictures_;
};
