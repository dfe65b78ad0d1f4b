#include "components/KyvUserInformation.h"

#include "platform/ShellFolders.h"

TKyvUserInformation::TKyvUserInformation(QObject* owner)
    : QObject(owner)
    , username_(QString::fromStdString(platform::UserName()))
    , appDataDir_(QString::fromStdString(platform::ApplicationDataFolder()))
    , commonAppDataDir_(QString::fromStdString(platform::CommonApplicationDataFolder()))
    , winDir_(QString::fromStdString(platform::WindowsFolder()))
    , myDocuments_(QString::fromStdString(platform::MyDocumentsFolder()))
    , myPictures_(QString::fromStdString(platform::MyPicturesFolder()))
{
}
