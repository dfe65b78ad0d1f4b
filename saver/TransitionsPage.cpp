#include "saver/TransitionsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <functional>

#include "components/FXTransitionTree.h"
#include "components/KyvFXImage.h"
#include "piclib/SMReg.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include "saver/SMConfigImpl.h"
#include "saver/SMConfigWidgets.h"

namespace {

// The category's count of checked transitions.
constexpr int checkedCountRole = Qt::UserRole + 1;

int TransitionOf(const QTreeWidgetItem* node)
{
    return node->data(0, Qt::UserRole).toInt();
}

void SetCount(QTreeWidgetItem* category, int count)
{
    category->setData(0, checkedCountRole, count);
}

int CountOf(const QTreeWidgetItem* category)
{
    return category->data(0, checkedCountRole).toInt();
}

Qt::CheckState CategoryState(const QTreeWidgetItem* category)
{
    const int count = CountOf(category);
    if (count == 0)
        return Qt::Unchecked;
    return count == category->childCount() ? Qt::Checked : Qt::PartiallyChecked;
}

// The transitions tree: only a click on a node's check mark changes it, and it changes it the dialog's
// way (a partly checked category becomes unchecked), so the view's own check handling is kept out. Only a
// double-click on a node's text previews it, not one on its check mark.
class TEffectsTree : public QTreeWidget {
public:
    std::function<void(QTreeWidgetItem*)> OnCheckClick;
    std::function<void(QTreeWidgetItem*)> OnTextDoubleClick;

    explicit TEffectsTree(QWidget* parent)
        : QTreeWidget(parent)
    {
        setItemDelegate(new CheckDelegate(this));
    }

private:
    class CheckDelegate : public QStyledItemDelegate {
    public:
        explicit CheckDelegate(TEffectsTree* tree)
            : QStyledItemDelegate(tree)
            , tree_(tree)
        {
        }

        bool editorEvent(
            QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index) override
        {
            const QEvent::Type type = event->type();
            // Space toggles the current node as a click on its check mark does; other keys search the tree.
            if (type == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                const bool toggle = key == Qt::Key_Space || key == Qt::Key_Select;
                if (toggle && tree_->OnCheckClick)
                    tree_->OnCheckClick(tree_->itemFromIndex(index));
                return toggle;
            }
            if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
                && type != QEvent::MouseButtonDblClick)
                return false;
            QStyleOptionViewItem item(option);
            initStyleOption(&item, index);
            const QWidget* widget = option.widget;
            const QStyle* style = widget ? widget->style() : QApplication::style();
            const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
            if (!check.contains(position)) {
                const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
                if (type == QEvent::MouseButtonDblClick && text.contains(position) && tree_->OnTextDoubleClick)
                    tree_->OnTextDoubleClick(tree_->itemFromIndex(index));
                return false;
            }
            if (type == QEvent::MouseButtonRelease && tree_->OnCheckClick)
                tree_->OnCheckClick(tree_->itemFromIndex(index));
            return true;
        }

    private:
        TEffectsTree* tree_;
    };
};

} // namespace

TTransitionsPage::TTransitionsPage(TSMConfigFormImpl& dialog)
    : dialog_(dialog)
    , options_(dialog.Settings())
{
    Build();
    options_.Add(cbTransition, smsettings::UseTransitions).Add(TransSpeedBar, smsettings::TransSpeed);
}

void TTransitionsPage::Build()
{
    auto* layout = new QGridLayout(this);
    cbTransition = new QCheckBox(QStringLiteral("Use Image Transitions?"), this);
    TransSpeedBar = new QSlider(Qt::Horizontal, this);
    TransSpeedBar->setRange(smsettings::TransSpeed.Minimum, smsettings::TransSpeed.Maximum);
    TransSpeedBar->setTickPosition(QSlider::TicksBelow);
    TransSpeedBar->setTickInterval(1);
    TransSpeedValue = new QLabel(this);
    TransSpeedValue->setMinimumWidth(TransSpeedValue->fontMetrics().horizontalAdvance(QStringLiteral("10")));
    connect(TransSpeedBar, &QSlider::valueChanged, TransSpeedValue,
        [this](int speed) { TransSpeedValue->setNum(speed); });
    TransSpeedValue->setNum(TransSpeedBar->value());
    CmdSelAllTrans = new QPushButton(QStringLiteral("Select All"), this);
    CmdSelAllTrans->setToolTip(QStringLiteral("Select All Transitions"));
    SetTag(CmdSelAllTrans, 1);
    CmdSelNoTrans = new QPushButton(QStringLiteral("Clear All"), this);
    CmdSelNoTrans->setToolTip(QStringLiteral("Clear All Transitions"));
    SetTag(CmdSelNoTrans, 0);
    auto* tree = new TEffectsTree(this);
    tvEffects = tree;
    tvEffects->header()->hide();
    tvEffects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FXPreview = new TKyvFXImage(this);
    FXPreview->setFixedSize(240, 180);
    FXPreview->SetKeepAspect(false);
    FXPreview->SetPosition(fxCentered);
    FXPreview->SetStretch(fxShrinkStretch);
    FXPreview->SetProcessMessages(true);
    FXPreview->OnTransitionStart = [this](TKyvFXImageCore&) { FXPreviewTransitionStart(); };
    FXPreview->OnTransitionStop = [this](TKyvFXImageCore&) { FXPreviewTransitionStop(); };

    layout->addWidget(tvEffects, 0, 0, 6, 1);
    layout->addWidget(cbTransition, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Speed:"), this), 1, 1);
    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(TransSpeedBar, 1);
    speedRow->addWidget(TransSpeedValue);
    layout->addLayout(speedRow, 1, 2);
    layout->addWidget(CmdSelAllTrans, 2, 1);
    layout->addWidget(CmdSelNoTrans, 2, 2);
    layout->addWidget(FXPreview, 3, 1, 1, 2, Qt::AlignCenter);
    layout->addWidget(new QLabel(QStringLiteral("Double-click a transition to preview it."), this), 4, 1, 1, 2);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(0, 1);

    ConnectGuarded(cbTransition, &QCheckBox::toggled, this, [this] { ChangeDisplayOpt(cbTransition); });
    ConnectGuarded(TransSpeedBar, &QSlider::valueChanged, this, [this] { ChangeDisplayOpt(TransSpeedBar); });
    ConnectGuarded(CmdSelAllTrans, &QPushButton::clicked, this, [this] { CmdSelTransClick(CmdSelAllTrans); });
    ConnectGuarded(CmdSelNoTrans, &QPushButton::clicked, this, [this] { CmdSelTransClick(CmdSelNoTrans); });
    tree->OnCheckClick = [this](QTreeWidgetItem* node) { RunGuarded([&] { tvEffectsClick(node); }); };
    tree->OnTextDoubleClick = [this](QTreeWidgetItem* node) { RunGuarded([&] { tvEffectsDblClick(node); }); };
}

void TTransitionsPage::tabTransitionShow(QObject* sender)
{
    const TSMRegistry& settings = dialog_.Settings();
    tvEffects->setUpdatesEnabled(false);
    FillTransitionTree(tvEffects);
    tvEffects->sortItems(0, Qt::AscendingOrder);
    {
        const TFilling filling(dialog_);
        for (int c = 0; c < tvEffects->topLevelItemCount(); ++c) {
            QTreeWidgetItem* category = tvEffects->topLevelItem(c);
            category->setCheckState(0, Qt::Unchecked);
            SetCount(category, 0);
            for (int t = 0; t < category->childCount(); ++t) {
                QTreeWidgetItem* transition = category->child(t);
                transition->setCheckState(0, Qt::Unchecked);
                if (settings.GetTransBit(TransitionOf(transition) - 1)) {
                    transition->setCheckState(0, Qt::Checked);
                    SetCount(category, CountOf(category) + 1);
                    category->setCheckState(
                        0, CategoryState(category) == Qt::Checked ? Qt::Checked : Qt::PartiallyChecked);
                }
            }
        }
        tvEffects->setUpdatesEnabled(true);
        options_.Fill();
    }
    FXPreview->SetTransSpeed(settings.TransSpeed);
    tabTransitionEveryShow(sender);
}

void TTransitionsPage::tabTransitionEveryShow(QObject*)
{
    FXPreview->SetTransEffect(fxtNone);
    FXPreview->SetPicture(QImage());
    ApplyGradient(*FXPreview, LooksOf(dialog_.Settings()));
}

void TTransitionsPage::ChangeDisplayOpt(QObject* sender)
{
    if (dialog_.filling)
        return;
    options_.Store(sender);
    FXPreview->SetTransSpeed(TransSpeedBar->value());
}

void TTransitionsPage::CmdSelTransClick(QObject* sender)
{
    const bool all = TagOf(sender) != 0;
    tvEffects->setUpdatesEnabled(false);
    for (int c = 0; c < tvEffects->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tvEffects->topLevelItem(c);
        category->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
        SetCount(category, all ? category->childCount() : 0);
        for (int t = 0; t < category->childCount(); ++t) {
            QTreeWidgetItem* transition = category->child(t);
            transition->setCheckState(0, all ? Qt::Checked : Qt::Unchecked);
            dialog_.Settings().SetTransBit(TransitionOf(transition) - 1, all);
        }
    }
    tvEffects->setUpdatesEnabled(true);
    cbTransition->setChecked(all);
}

void TTransitionsPage::tvEffectsClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    TSMRegistry& settings = dialog_.Settings();
    const bool checked = node->checkState(0) == Qt::Unchecked;
    node->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    if (!node->parent()) {
        SetCount(node, checked ? node->childCount() : 0);
        for (int t = 0; t < node->childCount(); ++t) {
            QTreeWidgetItem* transition = node->child(t);
            transition->setCheckState(0, node->checkState(0));
            settings.SetTransBit(TransitionOf(transition) - 1, checked);
        }
    } else {
        QTreeWidgetItem* category = node->parent();
        SetCount(category, CountOf(category) + (checked ? 1 : -1));
        category->setCheckState(0, CategoryState(category));
        settings.SetTransBit(TransitionOf(node) - 1, checked);
    }
    if (checked)
        cbTransition->setChecked(true);
}

void TTransitionsPage::tvEffectsDblClick(QTreeWidgetItem* node)
{
    if (!node || node->childCount() > 0 || !node->parent())
        return;
    FXPreview->SetTransEffect(static_cast<TFXTransition>(TransitionOf(node)));
    sampleIndex_ = (sampleIndex_ + 1) % 2;
    FXPreview->SetPicture(dialog_.sampleBitmaps[static_cast<std::size_t>(sampleIndex_)]);
}

void TTransitionsPage::FXPreviewTransitionStart()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TTransitionsPage::FXPreviewTransitionStop()
{
    FXPreview->SetTransEffect(fxtNone);
    QApplication::restoreOverrideCursor();
}
