// Checks of a dialog's texts as a person meets them: each shown text came from the language
// file, captions carry mnemonics that do not clash, every control Tab reaches has a name a
// screen reader can say, and the order Tab walks.
#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace dialogstest {

// What a dialog's own code words: captions it builds (they need no mnemonic of the section's),
// and the design-time items of its drop-down lists (which must not show).
struct TTextRules {
    std::set<QString> builtCaptions;
    std::set<QString> designItems;
};

// A caption that a person reads: a design-time text (the component's own name) means the
// language file has no text for it.
inline void ExpectTranslated(const QString& text, const QString& name) {
    EXPECT_FALSE(text.isEmpty()) << name.toStdString() << " shows no text";
    EXPECT_NE(text, name) << name.toStdString() << " has no text in the language file";
}

inline QChar Mnemonic(const QString& caption) {
    const qsizetype at = caption.indexOf(u'&');
    return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toLower() : QChar();
}

inline bool ShowsText(const QAbstractButton& button) {
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    return !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) && !button.text().isEmpty();
}

// Checks the texts of every control shown now; the mnemonics of the captions shown together
// must be unique.
inline void CheckTexts(QDialog& d, const TTextRules& rules = {}) {
    EXPECT_NE(d.windowTitle(), "Caption");
    EXPECT_FALSE(d.windowTitle().isEmpty());
    std::map<QChar, QString> mnemonics;
    auto caption = [&](const QString& text, const QString& name) {
        ExpectTranslated(text, name);
        if (rules.builtCaptions.count(name))
            return;
        const QChar key = Mnemonic(text);
        EXPECT_FALSE(key.isNull())
            << name.toStdString() << " has no mnemonic: " << text.toStdString();
        if (key.isNull())
            return;
        const auto [it, fresh] = mnemonics.emplace(key, name);
        EXPECT_TRUE(fresh) << name.toStdString() << " and " << it->second.toStdString()
                           << " share the mnemonic " << QString(key).toStdString();
    };
    for (QWidget* w : d.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (!w->isVisible() || name.startsWith("qt_"))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && ShowsText(*button)) {
            caption(button->text(), name);
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy())
                caption(label->text(), name);
            else
                ExpectTranslated(label->text(), name);
        } else if (auto* group = qobject_cast<QGroupBox*>(w); group && !group->title().isEmpty()) {
            caption(group->title(), name);
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                caption(tabs->tabText(i), tabs->widget(i)->objectName());
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < list->count(); ++i) {
                EXPECT_FALSE(list->itemText(i).isEmpty() ||
                             rules.designItems.count(list->itemText(i)))
                    << name.toStdString() << " item " << i;
            }
        }
    }
    // Commands and menu items (Qt's own unnamed parts aside).
    for (QAction* action : d.findChildren<QAction*>())
        if (!action->isSeparator() && !action->objectName().isEmpty())
            ExpectTranslated(action->text(), action->objectName());
    for (QMenu* menu : d.findChildren<QMenu*>())
        if (menu->menuAction() && menu->parent() != &d)
            ExpectTranslated(menu->title(), menu->objectName());
}

// The controls Tab reaches, in order; a control that lends its focus to a part of its own
// (a spin box's text, a page control's tabs) counts as itself.
inline QStringList TabOrder(QDialog& d) {
    QStringList order;
    for (QWidget* w = d.nextInFocusChain(); w && w != &d; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
            w->focusProxy())
            continue;
        QWidget* control = w;
        if (QWidget* parent = w->parentWidget(); parent && parent->focusProxy() == w)
            control = parent;
        if (control->objectName().startsWith("qt_"))
            continue;
        order << control->objectName();
    }
    return order;
}

// Every control Tab reaches has a name a screen reader can say.
inline void CheckAccessibleNames(QDialog& d) {
    for (QWidget* w : d.findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() ||
            w->objectName().startsWith("qt_"))
            continue;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << w->objectName().toStdString() << " has no accessible name";
    }
}

} // namespace dialogstest
