#include "saver/DelDirFrm.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/KyvListBox.h"
#include "piclib/SMLPicList.h"

TDelFavDirForm::TDelFavDirForm(TSMPictureList& pictureList, QWidget* owner)
    : QDialog(owner)
    , pictureList_(pictureList)
{
    setWindowTitle(QStringLiteral("Remove Favorite Directory"));
    DirBox = new TKyvListBox(this);
    DirBox->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select directory to remove:"), this));
    layout->addWidget(DirBox, 1);
    layout->addWidget(buttons);
    resize(315, 305);
}

void TDelFavDirForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TDelFavDirForm::FormActivate()
{
    DirBox->setUpdatesEnabled(false);
    DirBox->clear();
    for (unsigned i = 0; i < pictureList_.FavDirCount(); ++i)
        DirBox->addItem(QString::fromStdString(pictureList_.GetFavDir(i)));
    DirBox->setUpdatesEnabled(true);
}

int TDelFavDirForm::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = DirBox->selectedItems();
    return selected.isEmpty() ? -1 : DirBox->row(selected.first());
}
