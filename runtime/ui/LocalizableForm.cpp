// Applying a form's texts by object name.
#include "runtime/ui/LocalizableForm.h"

#include "runtime/base/Exceptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// ApplyCaption and ApplyItems pass the present text as `def`, so a key that is not found sets the
// same text again.
QString Lookup(const QString& section, const QString& key, const QString& def) {
    return QString::fromStdString(
        LangGet(section.toStdString(), key.toStdString(), def.toStdString()));
}

// The page control holding `page` as one of its pages, with the page's index.
QTabWidget* PageControlOf(QWidget* page, int& index) {
    // QTabWidget keeps its pages in an inner QStackedWidget, so the page control is the
    // grandparent of a page, not its parent. A widget in some other stack gives null and index -1.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// Applies the caption; answers whether the control shows a text of its own.
bool ApplyCaption(QObject* object, const QString& section, const QString& name) {
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (!action->isSeparator())
            action->setText(Lookup(section, name, action->text()));
        return true;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(Lookup(section, name, button->text()));
        // Judged after the lookup, so a button without a caption, such as one with just an image,
        // answers false and lets Localize use its hint as the accessible name.
        return !button->text().isEmpty();
    }
    if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(Lookup(section, name, label->text()));
        return true;
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(Lookup(section, name, group->title()));
        return true;
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(Lookup(section, name, menu->title()));
        return true;
    }
    // Reached by widgets that none of the cases above took: a page that is itself a group box gets
    // the text as its own title, and its tab stays as it is.
    auto* widget = qobject_cast<QWidget*>(object);
    int page = -1;
    if (QTabWidget* tabs = widget ? PageControlOf(widget, page) : nullptr) {
        tabs->setTabText(page, Lookup(section, name, tabs->tabText(page)));
        return true;
    }
    return false;
}

void ApplyItems(QComboBox* list, const QString& section) {
    for (int i = 0; i < list->count(); ++i)
        list->setItemText(i, Lookup(section, QStringLiteral("i[%1]").arg(i), list->itemText(i)));
}

} // namespace

TBRXLocalizableForm::TBRXLocalizableForm(QString section, QWidget* parent)
    : QDialog(parent), section_(std::move(section)) {
    // Paired with the removal in the destructor, so that no language change is reported to a form
    // that is gone.
    LangAddListener(this);
}

TBRXLocalizableForm::~TBRXLocalizableForm() {
    LangRemoveListener(this);
}

QString TBRXLocalizableForm::LangValue(const QString& key, const QString& def) const {
    return Lookup(section_, key, def);
}

void TBRXLocalizableForm::SetDesignSize(QSize designSize) {
    designSize_ = designSize;
    FitToContents();
}

void TBRXLocalizableForm::FitToContents() {
    // A default QSize is invalid, so a form that never called SetDesignSize keeps its free size.
    if (!designSize_.isValid())
        return;
    // The layouts of a form that was never shown do not pass their children's changes up
    // by themselves, so every cached size is dropped first.
    for (QWidget* child : findChildren<QWidget*>())
        child->updateGeometry();
    // The larger of each dimension wins: a design size of 400x300 and a hint of 420x250 give
    // 420x300.
    QSize size = designSize_.expandedTo(minimumSizeHint());
    // Wrapped labels need more height than their minimum.
    if (QLayout* top = layout(); top && top->hasHeightForWidth())
        size.setHeight(std::max(size.height(), top->totalHeightForWidth(size.width())));
    setFixedSize(size);
}

void TBRXLocalizableForm::Localize() {
    setWindowTitle(LangValue(QStringLiteral("Caption"), windowTitle()));
    const QList<QObject*> objects = findChildren<QObject*>();
    QSet<const QWidget*> labelled;
    // Gathered in a pass of its own, because a label may come after its buddy in the list.
    for (QObject* object : objects)
        if (auto* label = qobject_cast<QLabel*>(object); label && label->buddy())
            labelled.insert(label->buddy());
    for (QObject* object : objects) {
        const QString name = object->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<QLayout*>(object))
            continue;
        const bool showsText = ApplyCaption(object, section_, name);
        // An action's tool tip defaults to its caption, so only a hint that exists is applied.
        const QString hint = LangValue(name + QStringLiteral(".Hint"));
        if (auto* action = qobject_cast<QAction*>(object); action && !hint.isEmpty()) {
            action->setToolTip(hint);
        } else if (auto* widget = qobject_cast<QWidget*>(object); widget && !hint.isEmpty()) {
            widget->setToolTip(hint);
            if (!showsText && !labelled.contains(widget))
                widget->setAccessibleName(hint);
        }
        if (auto* list = qobject_cast<QComboBox*>(object))
            ApplyItems(list, section_ + u'.' + name);
    }
    // LangChange runs before the fit, so that the texts it builds count towards the form's size.
    LangChange();
    FitToContents();
}

void TBRXLocalizableForm::LanguageChanged() {
    try {
        // An exception ends Localize where it stands: texts already set stay, and the steps after
        // it, such as the final fit, do not run.
        Localize();
    } catch (...) {
        ReportUnhandledException("applying a form's texts");
    }
}
