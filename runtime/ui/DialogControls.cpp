// Acting on controls by name.
#include "runtime/ui/DialogControls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

namespace {

// Operates a dialog's controls by name, as a user would with mouse and keyboard. Click, SetChecked
// and SetValue find the control, try the types they know one after another and throw when none
// fits. SetChecked makes its changes through Click, so the same checks apply to both.
// EInvalidArgument reports a wrong name, value or kind of control, EInvalidOperation one that is
// hidden or disabled at the moment. Text only converts strings for these messages.
std::string Text(const QString& value) {
    return value.toStdString();
}

// Never returns, which lets Parse end with a call to it and no return value.
[[noreturn]] void Cannot(const QString& name, const std::string& why) {
    throw EInvalidArgument("the control " + Text(name) + " " + why);
}

// A person can only act on what is enabled and shown.
void CheckUsable(const QObject& control, const QString& name) {
    // isVisible is also false when a parent is hidden, as on a tab page that is not in front.
    // Objects that are not widgets pass unchecked.
    if (const auto* widget = qobject_cast<const QWidget*>(&control)) {
        if (!widget->isVisible())
            throw EInvalidOperation("the control " + Text(name) + " is not shown");
        if (!widget->isEnabled())
            throw EInvalidOperation("the control " + Text(name) + " is disabled");
    }
}

int ParseIndex(const QString& name, const QString& value, int count) {
    bool ok = false;
    const int index = value.toInt(&ok);
    // Indexes start at zero: with 3 items, "0" to "2" are accepted, and with none every value is
    // refused. The ok flag matters because toInt gives 0 for text such as "abc", which would
    // otherwise pick the first item.
    if (!ok || index < 0 || index >= count)
        Cannot(name, "has no item " + Text(value));
    return index;
}

// The moment or time written "yyyy-MM-dd HH:mm[:ss]" or "HH:mm[:ss]".
template <class T> T Parse(const QString& name, const QString& value, const char* formats[2]) {
    // The format with seconds comes first. "14:30" fails it, matches the second and gets zero
    // seconds.
    for (int i = 0; i < 2; ++i) {
        const T parsed = T::fromString(value.trimmed(), QString::fromLatin1(formats[i]));
        if (parsed.isValid())
            return parsed;
    }
    Cannot(name, "takes no value " + Text(value));
}

// A menu item (an action made by its menu) is chosen from its menu and every menu above, opened
// from the outermost in, so that their updates run; a command is triggered as it is.
void ChooseAction(QAction& action, const QString& name) {
    QList<QMenu*> menus;
    // Climbs from the action's own menu outwards and stops at the first parent that is no menu.
    // Prepending puts the outermost first, the order in which they open.
    for (QObject* o = action.parent(); qobject_cast<QMenu*>(o); o = o->parent())
        menus.prepend(static_cast<QMenu*>(o));
    for (QMenu* menu : menus)
        menu->popup(QPoint());
    // Read while the menus are open, because code that runs as they open may enable or disable the
    // action. They are then hidden from the innermost out, before the throw or the trigger, so
    // none stays open in either case.
    const bool enabled = action.isEnabled();
    for (auto it = menus.rbegin(); it != menus.rend(); ++it)
        (*it)->hide();
    // QAction::trigger silently ignores a disabled action, so this is reported here.
    if (!enabled)
        throw EInvalidOperation("the command " + Text(name) + " is disabled");
    action.trigger();
}

} // namespace

QObject& TBRXDialogControls::Find(QWidget& dialog, const QString& name) {
    QObject* found = &dialog;
    // Each part is looked up among all descendants of the one before, so levels between may be
    // left out; a path is needed only to tell equal names apart.
    for (const QString& part : name.split(u'/')) {
        // The dialog's own name may lead the path. It is skipped, since findChild looks only below
        // the object it is called on.
        if (found == &dialog && part == dialog.objectName())
            continue;
        found = found->findChild<QObject*>(part);
        if (!found)
            throw EInvalidArgument("no control is named " + Text(name));
    }
    return *found;
}

void TBRXDialogControls::Click(QWidget& dialog, const QString& name) {
    QObject& control = Find(dialog, name);
    // Actions come before CheckUsable because they are not widgets; ChooseAction tests their
    // enabled state itself.
    if (auto* action = qobject_cast<QAction*>(&control))
        return ChooseAction(*action, name);
    CheckUsable(control, name);
    if (auto* button = qobject_cast<QAbstractButton*>(&control))
        return button->click();
    if (auto* group = qobject_cast<QGroupBox*>(&control); group && group->isCheckable())
        return group->setChecked(!group->isChecked());
    Cannot(name, "cannot be clicked");
}

void TBRXDialogControls::SetChecked(QWidget& dialog, const QString& name, bool checked) {
    QObject& control = Find(dialog, name);
    if (auto* button = qobject_cast<QAbstractButton*>(&control); button && button->isCheckable()) {
        // A control already in the wanted state is left alone: no signals are sent, and it may
        // even be hidden or disabled.
        if (button->isChecked() != checked)
            Click(dialog, name);
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(&control); group && group->isCheckable()) {
        if (group->isChecked() != checked)
            Click(dialog, name);
        return;
    }
    Cannot(name, "cannot be checked");
}

void TBRXDialogControls::SetValue(QWidget& dialog, const QString& name, const QString& value) {
    QObject& control = Find(dialog, name);
    CheckUsable(control, name);
    if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
        edit->setText(value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(&control)) {
        bool ok = false;
        const int number = value.toInt(&ok);
        if (!ok)
            Cannot(name, "takes whole numbers");
        // Qt clamps a number outside the range without an error: 150 in a box from 0 to 99 becomes
        // 99.
        spin->setValue(number);
    } else if (auto* doubleSpin = qobject_cast<QDoubleSpinBox*>(&control)) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            Cannot(name, "takes numbers");
        doubleSpin->setValue(number);
    } else if (auto* timeEdit = qobject_cast<QTimeEdit*>(&control)) {
        // QTimeEdit derives from QDateTimeEdit, so it must be tested first; otherwise "14:30"
        // would be held against the formats with a date and refused.
        const char* formats[2] = {"HH:mm:ss", "HH:mm"};
        timeEdit->setTime(Parse<QTime>(name, value, formats));
    } else if (auto* dateTimeEdit = qobject_cast<QDateTimeEdit*>(&control)) {
        const char* formats[2] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"};
        QDateTime moment = Parse<QDateTime>(name, value, formats);
        // The text is parsed as local time. Changing the time spec keeps the digits, so 14:30
        // stays 14:30 in an edit that works in UTC, where a conversion would shift it.
        moment.setTimeSpec(dateTimeEdit->timeSpec());
        dateTimeEdit->setDateTime(moment);
    } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
        combo->setCurrentIndex(ParseIndex(name, value, combo->count()));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(&control)) {
        tabs->setCurrentIndex(ParseIndex(name, value, tabs->count()));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&control)) {
        QAbstractItemModel* model = view->model();
        // Without a model the count is 0 and ParseIndex throws, so the null model is not used
        // below. Rows are counted under the view's root index, and the index is made under it too.
        const int row = ParseIndex(name, value, model ? model->rowCount(view->rootIndex()) : 0);
        view->setCurrentIndex(model->index(row, 0, view->rootIndex()));
    } else {
        Cannot(name, "takes no value");
    }
}

void TBRXDialogControls::PressKey(QWidget& dialog, const QString& name, QKeyCombination key) {
    auto& widget = Find<QWidget>(dialog, name);
    CheckUsable(widget, name);
    // Focus comes first, so that the widget handles the key in the state it has when a user types.
    widget.setFocus(Qt::OtherFocusReason);
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    // sendEvent delivers at once, so the handlers have run on return and the event can live on the
    // stack. The event carries a key and modifiers but no text.
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(&widget, &release);
}
