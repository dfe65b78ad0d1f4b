#include "saver/SortOptions.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QRadioButton* AddChoice(QGroupBox* box, const QString& caption, bool checked)
{
    auto* button = new QRadioButton(caption, box);
    button->setChecked(checked);
    box->layout()->addWidget(button);
    return button;
}

} // namespace

TSortOptsForm::TSortOptsForm(QWidget* owner)
    : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Sort Options"));
    rgSortOrder = new QGroupBox(QStringLiteral("Sort Order:"), this);
    rgSortOrder->setLayout(new QVBoxLayout);
    Ascend = AddChoice(rgSortOrder, QStringLiteral("Ascending"), true);
    Descend = AddChoice(rgSortOrder, QStringLiteral("Descending"), false);
    rgSortBy = new QGroupBox(QStringLiteral("Sort by:"), this);
    rgSortBy->setLayout(new QVBoxLayout);
    ByFileName = AddChoice(rgSortBy, QStringLiteral("Filename"), true);
    ByFullPath = AddChoice(rgSortBy, QStringLiteral("Full path"), false);
    ByDescription = AddChoice(rgSortBy, QStringLiteral("Description"), false);

    auto* choices = new QHBoxLayout;
    choices->addWidget(rgSortOrder, 0, Qt::AlignTop);
    choices->addWidget(rgSortBy, 0, Qt::AlignTop);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(buttons);
    resize(297, 128);
}

void TSortOptsForm::AdaptToListKind(int listKind)
{
    if (listKind == 1 || listKind == 2) {
        ByDescription->hide();
        if (ByDescription->isChecked())
            ByFileName->setChecked(true);
    } else if (listKind == 3) {
        rgSortBy->hide();
    }
}

bool TSortOptsForm::Ascending() const
{
    return Ascend->isChecked();
}

int TSortOptsForm::SortKey() const
{
    if (ByFullPath->isChecked())
        return 1;
    if (ByDescription->isChecked())
        return 2;
    return 0;
}
