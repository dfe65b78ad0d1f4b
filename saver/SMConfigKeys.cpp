#include "saver/SMConfig.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "components/KyvCheckListBox.h"
#include "components/KyvDropListBox.h"

namespace {

struct ActionKey {
    QAction* action;
    QKeySequence key;
};

// Gives the action its key, active while the focus is in the widget (or, with children, inside it), and
// names the key in the action's hint.
void GiveKey(const ActionKey& binding, QWidget* scope, Qt::ShortcutContext context)
{
    binding.action->setShortcut(binding.key);
    binding.action->setShortcutContext(context);
    binding.action->setToolTip(
        binding.action->toolTip() + QStringLiteral(" (") + binding.key.toString(QKeySequence::NativeText) + ')');
    scope->addAction(binding.action);
}

bool IsMenuKey(const QKeyEvent& key)
{
    return key.key() == Qt::Key_F4 || (key.key() == Qt::Key_Down && key.modifiers() == Qt::AltModifier);
}

} // namespace

void TSMConfigForm::MakeKeys()
{
    // The list's actions act on its rows: their keys work while the list has the focus.
    const ActionKey listKeys[] = {
        {ActGotoDirectory, QKeySequence(Qt::CTRL | Qt::Key_G)},
        {ActMoveToTop, QKeySequence(Qt::ALT | Qt::Key_Home)},
        {ActMoveUp, QKeySequence(Qt::ALT | Qt::Key_Up)},
        {ActMoveDown, QKeySequence(Qt::ALT | Qt::Key_Down)},
        {ActMoveToBottom, QKeySequence(Qt::ALT | Qt::Key_End)},
        {ActListSelectAll, QKeySequence(QKeySequence::SelectAll)},
        {ActListSelectNone, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {ActListSelectInv, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ActRemove, QKeySequence(QKeySequence::Delete)},
    };
    for (const ActionKey& binding : listKeys)
        GiveKey(binding, lbImageList, Qt::WidgetShortcut);
    // The file actions act on the file list or the found files, whichever page is in front.
    const ActionKey fileKeys[] = {
        {ActFileSelectAll, QKeySequence(QKeySequence::SelectAll)},
        {ActFileSelectNone, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
        {ActFileSelectInv, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {ActSearch, QKeySequence(QKeySequence::Find)},
        {ActAdd, QKeySequence(Qt::Key_Insert)},
    };
    for (const ActionKey& binding : fileKeys)
        GiveKey(binding, BrowserPages, Qt::WidgetWithChildrenShortcut);

    // A tool bar's buttons take no focus of their own; here Tab reaches them as it reaches any button.
    for (QToolBar* tools : findChildren<QToolBar*>())
        for (QAction* action : tools->actions())
            if (QWidget* button = tools->widgetForAction(action); button && !action->isSeparator())
                button->setFocusPolicy(Qt::TabFocus);
    for (QToolButton* button : {CmdFavoriteDir, CmdRemovePic})
        button->installEventFilter(this);
}

bool TSMConfigForm::DialogKeyPress(QObject* watched, const QKeyEvent& key)
{
    // The drop-down part of a button opens with the keys a combo box opens with.
    if ((watched == CmdFavoriteDir || watched == CmdRemovePic) && IsMenuKey(key)) {
        auto* button = static_cast<QToolButton*>(watched);
        if (button->menu())
            QMetaObject::invokeMethod(button, &QToolButton::showMenu, Qt::QueuedConnection);
        return true;
    }
    return false;
}
