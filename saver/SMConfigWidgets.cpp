/*
 * Builds the widgets and helpers an options dialog is assembled from: tagged actions and tool
 * buttons, choice grids and radio groups, spin boxes, a fixed-size preview, a colour swatch
 * button, a file-list proxy filter and two event filters that add keyboard behaviour. Tags live in
 * a dynamic "Tag" property, and every guarded handler receives its sender, so one callback can
 * serve many controls by reading TagOf(sender). TMenuKeys and TRangeHint are parented to the
 * widget they watch, so each is deleted along with it.
 */
#include "saver/SMConfigWidgets.h"

#include <QAction>
#include <QButtonGroup>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolTip>
#include <QFileSystemModel>
#include <QPixmap>

#include "components/KyvFXImage.h"
#include "piclib/SMSettings.h"

void SetTag(QObject* object, int tag)
{
    object->setProperty("Tag", tag);
}

int TagOf(const QObject* object)
{
    // A null object and one never tagged both read as 0, the same tag the first ChoiceGrid button
    // carries.
    return object ? object->property("Tag").toInt() : 0;
}

QAction* MakeAction(QWidget* owner, const TActionLook& look, std::function<void(QObject*)> execute)
{
    auto* action = new QAction(owner->style()->standardIcon(look.Icon), QString::fromLatin1(look.Caption), owner);
    action->setToolTip(QString::fromLatin1(look.Hint));
    action->setProperty("Category", QString::fromLatin1(look.Category));
    SetTag(action, look.Tag);
    // The lambda captures the action so execute gets it as sender, letting one handler serve
    // several actions through TagOf.
    ConnectGuarded(action, &QAction::triggered, owner,
        [action, execute = std::move(execute)] { execute(action); });
    return action;
}

void GiveKey(QAction* action, const QKeySequence& key, QWidget* scope, Qt::ShortcutContext context)
{
    action->setShortcut(key);
    action->setShortcutContext(context);
    // Appends the key as shown on the platform, e.g. " (Ctrl+S)"; calling this twice on one action
    // appends it twice.
    action->setToolTip(action->toolTip() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + ')');
    // The shortcut only fires once the action belongs to a widget; scope is that widget for the
    // given context.
    scope->addAction(action);
}

void MakeTabStops(QToolBar* tools)
{
    for (QAction* action : tools->actions())
        if (QWidget* button = tools->widgetForAction(action); button && !action->isSeparator())
            button->setFocusPolicy(Qt::TabFocus);
}

TMenuKeys::TMenuKeys(QToolButton* button)
    : QObject(button)
{
    button->installEventFilter(this);
}

bool TMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Modifiers must equal Alt exactly, so Alt+Shift+Down passes through.
    if (key->key() != Qt::Key_F4 && !(key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier))
        return false;
    auto* button = static_cast<QToolButton*>(watched);
    if (button->menu())
        QMetaObject::invokeMethod(button, &QToolButton::showMenu, Qt::QueuedConnection);
    // The key is consumed even when the button has no menu.
    return true;
}

QToolButton* StyleButton(QWidget* parent, const QString& caption, const QString& hint, int tag)
{
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolTip(hint);
    button->setCheckable(true);
    SetTag(button, tag);
    return button;
}

QButtonGroup* ChoiceGrid(QWidget* box, QGridLayout* layout, std::initializer_list<TGridChoice> choices,
                         const std::function<void(QObject*)>& clicked)
{
    auto* group = new QButtonGroup(box);
    int tag = 0;
    for (const TGridChoice& choice : choices) {
        QToolButton* button
            = StyleButton(box, QString::fromUtf8(choice.Caption), QString::fromLatin1(choice.Hint), tag);
        // Tag and id are the position in the list, not the grid cell: the third choice gets 2
        // wherever it sits.
        group->addButton(button, tag++);
        layout->addWidget(button, choice.Row, choice.Column);
        ConnectGuarded(button, &QToolButton::clicked, group, [clicked, button] { clicked(button); });
    }
    return group;
}

QSpinBox* SpinEdit(QWidget* parent, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setRange(minimum, maximum);
    return box;
}

QSpinBox* SpinEdit(QWidget* parent, const TSMSetting& setting)
{
    return SpinEdit(parent, setting.Minimum, setting.Maximum);
}

QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    int index = 0;
    for (const QString& caption : captions) {
        auto* button = new QRadioButton(caption, box);
        // Ids follow caption order, so the group's checkedId is the caption's index, or -1 while
        // none is checked.
        group->addButton(button, index++);
        layout->addWidget(button);
    }
    return group;
}

TKyvFXImage* PagePreview(QWidget* parent)
{
    auto* preview = new TKyvFXImage(parent);
    preview->setFixedSize(240, 180);
    preview->SetPosition(fxCentered);
    preview->SetStretch(fxShrinkOnly);
    preview->SetKeepAspect(true);
    return preview;
}

TColorButton::TColorButton(QWidget* parent)
    : QPushButton(parent)
{
    // The constructor paints the swatch at once, so the default black shows before any SetColor.
    setIconSize(QSize(32, 12));
    ShowSwatch();
    connect(this, &QPushButton::clicked, this, &TColorButton::ChooseColor);
}

void TColorButton::SetColor(platform::TColor color)
{
    color_ = color;
    ShowSwatch();
}

void TColorButton::PickColor(platform::TColor color)
{
    SetColor(color);
    emit ColorChanged();
}

void TColorButton::ChooseColor()
{
    // Cancelling the dialog gives an invalid colour, which leaves the colour unchanged and emits
    // nothing.
    const QColor chosen = QColorDialog::getColor(platform::toQColor(color_), this);
    if (chosen.isValid())
        PickColor(platform::fromQColor(chosen));
}

void TColorButton::ShowSwatch()
{
    QPixmap swatch(iconSize());
    swatch.fill(platform::toQColor(color_));
    setIcon(QIcon(swatch));
}

void TFileListFilter::SetShownFolder(const QString& folder)
{
    shownFolder_ = folder;
    // Makes the proxy rerun filterAcceptsRow over the rows it has.
    invalidateFilter();
}

bool TFileListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* files = static_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex entry = files->index(sourceRow, 0, sourceParent);
    if (!files->isDir(entry))
        return true;
    const QString path = files->filePath(entry);
    // With shownFolder_ "/home/a", "/home" becomes "/home/" and passes, but "/home/ab" fails; that
    // is why the slash is appended. "/" already ends in one. Subfolders of the shown folder fail
    // too.
    return shownFolder_ == path
        || shownFolder_.startsWith(path.endsWith('/') ? path : path + QLatin1Char('/'));
}

TRangeHint::TRangeHint(QSpinBox* box)
    : QObject(box)
    , box_(box)
{
    // Leaving an out-of-range entry then snaps it to the nearest limit instead of restoring the
    // old value.
    box_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    box_->installEventFilter(this);
}

QString TRangeHint::Text() const
{
    return QStringLiteral("Enter a number from %1 to %2.").arg(box_->minimum()).arg(box_->maximum());
}

QString TRangeHint::TextAfterKey(const QString& typed) const
{
    const QLineEdit* edit = box_->findChild<QLineEdit*>();
    QString text = edit->text();
    if (edit->hasSelectedText())
        return text.replace(edit->selectionStart(), static_cast<int>(edit->selectedText().size()), typed);
    return text.insert(edit->cursorPosition(), typed);
}

void TRangeHint::Show() const
{
    QToolTip::showText(box_->mapToGlobal(QPoint(0, box_->height())), Text(), box_);
}

bool TRangeHint::eventFilter(QObject*, QEvent* event)
{
    const QAbstractSpinBox* spin = box_;
    int position = 0;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QString text = box_->text();
            // An entry such as an empty one is only Intermediate; the hint explains it, and Enter
            // still reaches the box.
            if (spin->validate(text, position) == QValidator::Intermediate)
                Show();
            return false;
        }
        const bool printable = !key->text().isEmpty() && key->text().at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Arrows, Backspace and Ctrl or Alt chords reach the box unexamined.
        if (!printable)
            return false;
        QString text = TextAfterKey(key->text());
        if (spin->validate(text, position) != QValidator::Invalid)
            return false;
        bool number = false;
        const int typed = box_->locale().toInt(text, &number);
        if (number)
            box_->setValue(typed > box_->maximum() ? box_->maximum() : box_->minimum());
        Show();
        // Swallowing the key keeps the refused character out of the box.
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        QString text = box_->text();
        // The event is not consumed, so the box still applies its correction after the hint
        // appears.
        if (spin->validate(text, position) == QValidator::Intermediate)
            Show();
    }
    return false;
}
