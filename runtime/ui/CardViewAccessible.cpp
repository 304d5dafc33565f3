// Screen readers see the card view as a list whose items are the cards in screen order: a
// card's name is its title, its description its text lines, with its checked, selected and
// focused states, and a toggle action for its check box.
#include "CardViewAccessible_p.h"

#include "CardView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QRegularExpression>

// Gives Qt's accessibility framework one interface for the view and one for a card when it is
// asked for. The factory makes the view's interface, which finds cards by display position, by
// screen point or by focus and passes each to one function; that function registers a card's
// interface on first need and keeps its id in the card, so later requests get the same object.
// Card interfaces read titles and states live and hold no copies. The free functions at the end
// send change events, naming a card by its display index, the same number the list uses as child
// index.
struct TVEMOCardViewAccessibility {
    static unsigned& Id(TVEMOCardViewItem& node) { return node.accessibleId_; }
    static QAccessibleInterface* Card(TVEMOCustomCardView& view, TVEMOCardViewItem* node);
};

namespace {

class TCardAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TCardAccessible(TVEMOCustomCardView& view, TVEMOCardViewItem& node)
        : view_(&view), node_(&node) {}

    // Goes null once the view is destroyed, because QPointer clears itself while node_ is a plain
    // pointer that does not. Methods that read the card ask here first and give an empty answer on
    // null.
    TVEMOCardViewItem* Node() const { return view_ ? node_ : nullptr; }

    bool isValid() const override { return Node() != nullptr; }
    // A card has no QObject behind it. The list's indexOfChild turns away interfaces that have
    // one.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return view_ && view_->window() ? view_->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text kind) const override {
        TVEMOCardViewItem* node = Node();
        if (!node)
            return {};
        if (kind == QAccessible::Name)
            return node->GetValue(0);
        if (kind != QAccessible::Description)
            return {};
        // Values 1 and 2 are cut into lines and blank lines dropped: "a\r\n\r\nb" and "c" give the
        // three lines a, b and c.
        QStringList lines;
        for (int i = 1; i <= 2; ++i)
            for (const QString& line :
                 node->GetValue(i).split(QRegularExpression("\r\n|\n|\r"), Qt::SkipEmptyParts))
                lines << line;
        return lines.join(u'\n');
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        TVEMOCardViewItem* node = Node();
        if (!node)
            return {};
        const QRect local = node->Owner().NodeRect(node);
        // Accessibility rectangles are in screen coordinates, while the node's is in the
        // viewport's. Mapping the corner is enough, since the size stays the same.
        return {view_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        TVEMOCardViewItem* node = Node();
        if (!node) {
            state.invalid = true;
            return state;
        }
        const TVEMOCardViewSubClass& sub = node->Owner();
        state.focusable = true;
        state.selectable = true;
        // A card stays the view's focused one while the keyboard is elsewhere, so both conditions
        // must hold.
        state.focused = node->Focused() && view_->hasFocus();
        state.selected = node->Selected();
        state.checkable = sub.CheckBoxes();
        // With check boxes switched off, a card that is still marked checked is not announced as
        // such.
        state.checked = sub.CheckBoxes() && node->Checked();
        state.disabled = !view_->isEnabled();
        // A card that is only partly scrolled out still intersects the viewport and counts as on
        // screen.
        state.offscreen = !view_->viewport()->rect().intersects(sub.NodeRect(node));
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override {
        TVEMOCardViewItem* node = Node();
        if (!node)
            return {};
        QStringList names{setFocusAction()};
        // The toggle is offered only while the view shows check boxes and this card's box is
        // enabled, so the list of names can change between calls.
        if (node->Owner().CheckBoxes() && node->CheckEnabled())
            names << toggleAction();
        return names;
    }
    void doAction(const QString& name) override {
        TVEMOCardViewItem* node = Node();
        if (!node)
            return;
        // Both actions go through the owning sub-class, not the card alone. A name that is neither
        // of them does nothing.
        if (name == setFocusAction())
            node->Owner().SetFocusedNode(node);
        else if (name == toggleAction())
            node->Owner().ToggleChecked(node);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TVEMOCustomCardView> view_;
    TVEMOCardViewItem* node_; // the card frees this interface before it goes
};

class TCardViewAccessible : public QAccessibleWidget {
public:
    explicit TCardViewAccessible(TVEMOCustomCardView* view)
        : QAccessibleWidget(view, QAccessible::List) {}

    // The cast holds because Factory makes this interface only for objects that passed the
    // qobject_cast to the view's type.
    TVEMOCustomCardView* View() const { return static_cast<TVEMOCustomCardView*>(widget()); }

    int childCount() const override { return static_cast<int>(View()->SubClass().Count()); }
    QAccessibleInterface* child(int index) const override {
        // Refused before the cast to size_t, which would turn -1 into a huge position.
        if (index < 0)
            return nullptr;
        return TVEMOCardViewAccessibility::Card(
            *View(), View()->SubClass().DisplayNode(static_cast<size_t>(index)));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::ListItem || child->object())
            return -1;
        const TVEMOCardViewItem* node = static_cast<const TCardAccessible*>(child)->Node();
        // A card of another view has an index in that view's order, which would name a wrong card
        // here, so the owners are compared by address.
        if (!node || &node->Owner() != &View()->SubClass())
            return -1;
        return static_cast<int>(node->DisplayIndex());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        TVEMOCustomCardView* view = View();
        // Qt passes screen coordinates, but HitTest works in the viewport's. A hit without a node
        // gives null through Card.
        const QPoint pos = view->viewport()->mapFromGlobal(QPoint(x, y));
        return TVEMOCardViewAccessibility::Card(*view, view->SubClass().HitTest(pos).node);
    }
    QAccessibleInterface* focusChild() const override {
        TVEMOCustomCardView* view = View();
        if (!view->hasFocus())
            return nullptr;
        return TVEMOCardViewAccessibility::Card(*view, view->SubClass().FocusedNode());
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        return state;
    }
};

// Qt asks the installed factories in turn; null lets it go on to the others. The choice goes by
// the object's type, so the class name it is asked for is not needed.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* view = qobject_cast<TVEMOCustomCardView*>(object))
        return new TCardViewAccessible(view);
    return nullptr;
}

int ChildIndex(const TVEMOCardViewItem* node) {
    // Minus one is what an event carries when it concerns the object itself and no child.
    return node ? static_cast<int>(node->DisplayIndex()) : -1;
}

} // namespace

QAccessibleInterface* TVEMOCardViewAccessibility::Card(TVEMOCustomCardView& view,
                                                       TVEMOCardViewItem* node) {
    if (!node)
        return nullptr;
    // A reference into the card, so the id assigned below is stored there. Zero means not
    // registered yet.
    unsigned& id = Id(*node);
    if (id == 0)
        id = QAccessible::registerAccessibleInterface(new TCardAccessible(view, *node));
    return QAccessible::accessibleInterface(id);
}

void InstallCardViewAccessibility() {
    // The initializer of a local static runs on the first call only. The comma supplies a value to
    // store, since installFactory returns nothing.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    static_cast<void>(installed);
}

void CardViewAccessibleFocusChanged(TVEMOCustomCardView& view, TVEMOCardViewItem* node) {
    // While the keyboard is outside the view, a change of its focused card is no change of focus
    // for the user, so no event is sent.
    if (!QAccessible::isActive() || !node || !view.hasFocus())
        return;
    QAccessibleEvent event(&view, QAccessible::Focus);
    event.setChild(ChildIndex(node));
    QAccessible::updateAccessibility(&event);
}

void CardViewAccessibleSelectionChanged(TVEMOCustomCardView& view) {
    if (!QAccessible::isActive())
        return;
    // No child is named, as several cards may have changed at once; listeners ask the cards for
    // their states again.
    QAccessibleEvent event(&view, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

void CardViewAccessibleCheckedChanged(TVEMOCustomCardView& view, TVEMOCardViewItem& node) {
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // In a state change event a flag says which state changed, not its new value. It is therefore
    // set for unchecking too, and the listener reads the new value from the card's state.
    changed.checked = true;
    QAccessibleStateChangeEvent event(&view, changed);
    event.setChild(ChildIndex(&node));
    QAccessible::updateAccessibility(&event);
}

void CardViewAccessibleReordered(TVEMOCustomCardView& view) {
    if (!QAccessible::isActive())
        return;
    // Child indexes are display positions, so after a reorder an index a listener remembers may
    // name another card.
    QAccessibleEvent event(&view, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&event);
}
