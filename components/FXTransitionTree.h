#pragma once

class QTreeWidget;

// Lists the transition catalogue in a tree: one root per category (added from the last category to the
// first, so a caller that does not sort sees them in that order) and one child per transition, carrying
// its number as Qt::UserRole data. Category roots carry no data. A null tree is ignored.
void FillTransitionTree(QTreeWidget* tree);
