#include "components/FXTransitionTree.h"

#include <array>

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "components/FXTransitionCatalogue.h"

void FillTransitionTree(QTreeWidget* tree)
{
    if (tree == nullptr)
        return;
    std::array<QTreeWidgetItem*, FXLastCategory + 1> categoryNodes{};
    for (int category = FXLastCategory; category >= 1; --category) {
        auto* node = new QTreeWidgetItem(tree);
        const auto name = FXCategories[static_cast<std::size_t>(category)].Name;
        node->setText(0, QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        categoryNodes[static_cast<std::size_t>(category)] = node;
    }
    for (int transition = 1; transition <= FXLastTransition; ++transition) {
        const auto& info = FXTransitions[static_cast<std::size_t>(transition)];
        auto* leaf = new QTreeWidgetItem(categoryNodes[info.Category]);
        leaf->setText(0, QString::fromLatin1(info.Name.data(), static_cast<qsizetype>(info.Name.size())));
        leaf->setData(0, Qt::UserRole, transition);
    }
}
