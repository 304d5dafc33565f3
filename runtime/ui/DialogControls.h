// Acting on a dialog's controls by their object names, as a person would: the vocabulary of a
// modal handler (ModalDialogs.h) and of the dialogs' tests.
#pragma once

#include "runtime/base/Exceptions.h"
#include "runtime/ui/UiApi.h"

#include <QKeySequence>
#include <QObject>
#include <QString>

class QWidget;

// Names are object names, searched among all descendants of the dialog (the dialog's own name
// names the dialog); "pmActions/miEdit" names a control inside the one named first. Every operation
// raises EInvalidArgument when no control has the name or the control cannot do what is asked, and
// EInvalidOperation when a person could not do it either: the control is disabled or not shown.
class VEMO_RUNTIME_UI_API TBRXDialogControls {
public:
    static QObject& Find(QWidget& dialog, const QString& name);
    // The control as a T (a QObject class).
    template <class T> static T& Find(QWidget& dialog, const QString& name) {
        if (T* control = qobject_cast<T*>(&Find(dialog, name)))
            return *control;
        throw EInvalidArgument("the control " + name.toStdString() + " is not a " +
                               T::staticMetaObject.className());
    }

    // Clicks a button (a check box toggles) or chooses a command or menu item. A menu item is
    // chosen as from its menu: the menu opens first, so that its own updates run, then closes.
    static void Click(QWidget& dialog, const QString& name);
    // Clicks a check box, radio button or a group box's check box when its state differs.
    static void SetChecked(QWidget& dialog, const QString& name, bool checked);
    // Types into a line edit (the whole text); sets a spin box to a number, a time edit to
    // "HH:mm[:ss]", a date-time edit to "yyyy-MM-dd HH:mm[:ss]"; selects item N (from 0) of a
    // drop-down list, row N of a list or page N of a page control.
    static void SetValue(QWidget& dialog, const QString& name, const QString& value);
    // Focuses the control and sends it the key with its modifiers, pressed and released.
    static void PressKey(QWidget& dialog, const QString& name, QKeyCombination key);
};
