#pragma once
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QVariant>

#include <functional>
#include <initializer_list>

#include "platform/TColor.h"

class QAction;
class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QKeySequence;
class QObject;
class QSpinBox;
class QToolBar;
class QToolButton;
class TKyvFXImage;
struct TSMSetting;

#include "saverbase/HandlerGuard.h"

// Handlers that serve several controls tell them apart by a number each control carries.
void SetTag(QObject* object, int tag);
int TagOf(const QObject* object);

// What an action of the dialog shows: its caption, the tag its handler tells it apart by, its category,
// its hint and its icon.
struct TActionLook {
    const char* Caption;
    int Tag;
    const char* Category;
    const char* Hint;
    QStyle::StandardPixmap Icon;
};
// An action owned by owner that runs execute, guarded, with itself as the sender.
QAction* MakeAction(QWidget* owner, const TActionLook& look, std::function<void(QObject* sender)> execute);
// Gives the action its key, active while the focus is in the scope (or, with children, inside it), and names
// the key in the action's hint.
void GiveKey(QAction* action, const QKeySequence& key, QWidget* scope, Qt::ShortcutContext context);
// A tool bar's buttons take no focus of their own; this lets Tab reach them as it reaches any button.
void MakeTabStops(QToolBar* tools);

// Opens the drop-down menu of a tool button with the keys a combo box opens with (F4, Alt+Down); it belongs
// to the button.
class TMenuKeys : public QObject {
    Q_OBJECT

public:
    explicit TMenuKeys(QToolButton* button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A tool button that stays down when clicked, with its caption, hint and tag.
QToolButton* StyleButton(QWidget* parent, const QString& caption, const QString& hint, int tag = 0);
// A choice of a grid of style buttons: its caption, its hint and its place in the grid.
struct TGridChoice {
    const char* Caption;
    const char* Hint;
    int Row;
    int Column;
};
// Style buttons in the box's grid, one per choice, grouped with their position as id and tag; a click runs
// clicked, guarded, with the button as the sender.
QButtonGroup* ChoiceGrid(QWidget* box, QGridLayout* layout, std::initializer_list<TGridChoice> choices,
                         const std::function<void(QObject* sender)>& clicked);
// A spin edit over a range, or over the whole declared range of a setting.
QSpinBox* SpinEdit(QWidget* parent, int minimum, int maximum);
QSpinBox* SpinEdit(QWidget* parent, const TSMSetting& setting);
// Radio buttons in the box, one per caption, grouped with their position as id.
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& captions);
// The preview of an options page: a picture shrunk to fit, centred.
TKyvFXImage* PagePreview(QWidget* parent);

// A button that shows a colour and lets the user pick another one; the colour keeps the stored encoding.
class TColorButton : public QPushButton {
    Q_OBJECT

public:
    explicit TColorButton(QWidget* parent = nullptr);

    platform::TColor Color() const { return color_; }
    // Sets the colour without announcing it.
    void SetColor(platform::TColor color);
    // Sets the colour as a user's pick does, announcing the change.
    void PickColor(platform::TColor color);

signals:
    void ColorChanged();

private:
    void ChooseColor();
    void ShowSwatch();

    platform::TColor color_ = platform::clBlack;
};

// The file list's view of the file system model: the files of the folder shown and no folder. The model
// itself keeps a folder the list showed before (it is on the way to it), so folders are let through only
// where the list needs them to reach the folder shown: that folder and those above it.
class TFileListFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void SetShownFolder(const QString& folder);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString shownFolder_;
};

// Makes a spin box say what it takes instead of refusing or reverting an entry in silence: a typed
// number beyond the range becomes the nearest limit, an entry left below it is raised to the minimum,
// and either way the box shows its range in a tool tip.
class TRangeHint : public QObject {
    Q_OBJECT

public:
    explicit TRangeHint(QSpinBox* box);

    // "Enter a number from 1 to 300."
    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The box's text as the key would leave it.
    QString TextAfterKey(const QString& typed) const;
    void Show() const;

    QSpinBox* box_;
};
