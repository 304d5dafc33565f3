// The card view control on the offscreen platform: groups and layout, hit testing and DPI,
// selection by mouse and keyboard, check boxes, sorting, deletion, the layout cache and
// accessibility.
#include "runtime/ui/CardView.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TZone = TVEMOCardViewHitInfo::TZone;

// Shared fixture: a card's data pointer is the address of an element of numbers, so tests name
// cards by number and read that number back through Data(), whatever the list order or grouping.
class CardViewTest : public ::testing::Test {
protected:
    // The fixed size matters to later expectations: the page size and the limit on visible cards
    // both depend on the 300 pixel height.
    void SetUp() override {
        view.resize(400, 300);
        sub().SetCheckBoxes(true);
        view.OnNodeChecked = [this](TVEMOCardViewItem& node) {
            checkedEvents.push_back(&node);
        };
    }

    TVEMOCardViewSubClass& sub() { return view.SubClass(); }

    // Cards titled "Card 0", "Card 1", ...; each one's data points at its number.
    void Fill(int count) {
        // The batch is added inside one update, so the view can settle its layout once at
        // EndUpdate instead of after each card.
        sub().BeginUpdate();
        for (int i = 0; i < count; ++i) {
            // count may not exceed the 1000 elements of numbers. Calling Fill again appends more
            // cards that reuse the same data pointers, so a number can then stand for two cards.
            TVEMOCardViewItem* node = sub().AddNode(&numbers[static_cast<size_t>(i)]);
            node->SetValue(0, QString("Card %1").arg(i));
            node->SetValue(1, QString("first line %1\r\nsecond line").arg(i));
            node->SetValue(2, "bottom");
        }
        sub().EndUpdate();
    }
    // The lookup goes by pointer, not by position, so it still finds the card after sorting,
    // grouping or deleting. Don't keep the result past a deletion of that card.
    TVEMOCardViewItem* card(int number) { return sub().FindNodeByData(&numbers[number]); }
    // The numbers of the selected cards, in list order.
    std::vector<int> Selected() {
        std::vector<int> result;
        for (TVEMOCardViewItem* node : sub().SelectedNodes())
            result.push_back(*static_cast<int*>(node->Data()));
        return result;
    }
    // -1 means no focus; it can't be mistaken for a card because the numbers start at 0.
    int Focused() {
        TVEMOCardViewItem* node = sub().FocusedNode();
        return node ? *static_cast<int*>(node->Data()) : -1;
    }
    // Scrolling comes first because the card's rectangle is read afterwards, in viewport
    // coordinates; a rectangle taken before MakeVisible could point at the wrong place. The click
    // lands on the card's centre, away from its check box.
    void Click(int number, Qt::KeyboardModifiers modifiers = {}) {
        sub().MakeVisible(card(number));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers,
                          sub().NodeRect(card(number)).center());
    }
    // Calculate lays the card out for its current size, which gives a check box rectangle relative
    // to the card; adding the card's top left turns it into a viewport point. Unlike Click this
    // doesn't scroll, so the card has to be in view already.
    QPoint CheckBoxPoint(int number) {
        TVEMOCardViewItem* node = card(number);
        const QRect rect = sub().NodeRect(node);
        node->ViewInfo().Calculate(rect.size());
        return rect.topLeft() + node->ViewInfo().CheckBoxRect().center();
    }

    // Element i holds i. The array is declared before view and so destroyed after it, which keeps
    // the cards' data pointers valid for the whole life of the view.
    std::array<int, 1000> numbers = [] {
        std::array<int, 1000> n{};
        for (size_t i = 0; i < n.size(); ++i)
            n[i] = static_cast<int>(i);
        return n;
    }();
    TVEMOCustomCardView view;
    // One entry per event in order of arrival, so a card toggled twice appears twice.
    std::vector<TVEMOCardViewItem*> checkedEvents;
};

TEST_F(CardViewTest, GroupsFollowTheirFirstCardAndHoldEveryCardOfTheirTitle) {
    EXPECT_EQ(sub().ContentHeight(), 0);
    EXPECT_TRUE(sub().GroupTitles().empty());
    Fill(5);
    // Odd and even cards alternate in the list; each title forms one group all the same.
    sub().SetGrouping([](const TVEMOCardViewItem& node) {
        return *static_cast<int*>(node.Data()) % 2 ? QString("odd") : QString("even");
    });
    // "even" comes first because card 0 opens the list; the titles aren't sorted.
    EXPECT_EQ(sub().GroupTitles(), (std::vector<QString>{"even", "odd"}));
    std::vector<int> order;
    // DisplayNode walks the order on screen, group by group, while the list itself still runs 0,
    // 1, 2, 3, 4.
    for (size_t i = 0; i < sub().Count(); ++i)
        order.push_back(*static_cast<int*>(sub().DisplayNode(i)->Data()));
    EXPECT_EQ(order, (std::vector<int>{0, 2, 4, 1, 3}));
    // QRect::bottom() is the last row inside the rectangle, so a strict comparison is enough to
    // show that header and card don't overlap.
    EXPECT_LT(sub().GroupHeaderRect(0).bottom(), sub().NodeRect(card(0)).top());
    EXPECT_LT(sub().NodeRect(card(4)).bottom(), sub().GroupHeaderRect(1).top());
    EXPECT_LT(sub().GroupHeaderRect(1).bottom(), sub().NodeRect(card(1)).top());

    // An empty function turns grouping off. Position 1 on screen, held by card 2 while grouped,
    // goes back to card 1.
    sub().SetGrouping({});
    EXPECT_TRUE(sub().GroupTitles().empty());
    EXPECT_EQ(sub().DisplayNode(1), card(1));
}

TEST_F(CardViewTest, HitTestingFindsHeadersCardsAndCheckBoxes) {
    Fill(3);
    sub().SetGrouping([](const TVEMOCardViewItem&) { return QString("all"); });
    const QRect header = sub().GroupHeaderRect(0);
    const QRect second = sub().NodeRect(card(1));
    // A card of -1 means that the hit must carry no node. The corner cases rely on bottomRight()
    // still lying inside the rectangle, so one pixel below bottomLeft() is already outside.
    struct Case {
        QPoint pos;
        TZone zone;
        int card;
    } cases[] = {
        {header.center(), TZone::GroupHeader, -1},
        {second.center(), TZone::Card, 1},
        {second.topLeft(), TZone::Card, 1},
        {second.bottomRight(), TZone::Card, 1},
        {second.bottomLeft() + QPoint(0, 1), TZone::None, -1}, // the gap between cards
        {CheckBoxPoint(2), TZone::CheckBox, 2},
        {QPoint(1, 1), TZone::None, -1},
    };
    for (const Case& c : cases) {
        const TVEMOCardViewHitInfo hit = sub().HitTest(c.pos);
        EXPECT_EQ(hit.zone, c.zone) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(hit.node, c.card < 0 ? nullptr : card(c.card)) << c.pos.x() << "," << c.pos.y();
    }
}

TEST_F(CardViewTest, SizesScaleWithTheTargetDpi) {
    Fill(2);
    sub().SetCardHeight(88);
    for (int dpi : {96, 144, 192}) {
        sub().SetTargetDPI(dpi);
        // The expected heights are 88, 132 and 176 pixels at 96, 144 and 192 DPI.
        EXPECT_EQ(sub().NodeRect(card(0)).height(), 88 * dpi / 96) << dpi;
        // The extra -1 turns two inclusive edges into a gap: a card ending at row 87 and the next
        // starting at row 92 leave 92 - 87 - 1 = 4 free rows.
        EXPECT_EQ(sub().NodeRect(card(1)).top() - sub().NodeRect(card(0)).bottom() - 1,
                  TVEMOCardViewSubClass::kCardSpacing * dpi / 96)
            << dpi;
        TVEMOCardViewSubClassNodeViewInfo& info = card(0)->ViewInfo();
        info.Calculate(sub().NodeRect(card(0)).size());
        EXPECT_EQ(info.CheckBoxRect().width(),
                  BRXScaleToDPI(TVEMOCardViewSubClass::kCheckBoxSize, dpi));
        EXPECT_EQ(info.TitleRect().height(), sub().CardFontHeight()) << dpi;
    }
    // The card font grows with the DPI too.
    sub().SetTargetDPI(96);
    const int small = sub().CardFontHeight();
    sub().SetTargetDPI(192);
    // Doubling the DPI should roughly double the font height; asking for more than one and a half
    // times leaves room for rounding in the font metrics.
    EXPECT_GT(sub().CardFontHeight(), small * 3 / 2);
}

TEST_F(CardViewTest, MouseSelectsAloneAddsWithCtrlAndExtendsWithShift) {
    Fill(6);
    // The steps build on each other, so their order matters. Ctrl+click on 2 deselects it but
    // still makes it the anchor, hence Shift+click on 1 gives 1 and 2; Shift+click on 5 then
    // replaces that range with 2 to 5 instead of adding to it.
    struct Step {
        int card;
        Qt::KeyboardModifiers modifiers;
        std::vector<int> selected;
    } steps[] = {
        {2, Qt::NoModifier, {2}},
        {4, Qt::ControlModifier, {2, 4}},
        {2, Qt::ControlModifier, {4}},        // Ctrl+click takes a card out again
        {1, Qt::ShiftModifier, {1, 2}},       // from the last clicked card, 2
        {5, Qt::ShiftModifier, {2, 3, 4, 5}}, // the anchor stays
        {0, Qt::NoModifier, {0}},
    };
    for (const Step& step : steps) {
        Click(step.card, step.modifiers);
        EXPECT_EQ(Selected(), step.selected) << "click on " << step.card;
        EXPECT_EQ(Focused(), step.card);
    }
    // A click beside every card clears the selection and keeps the focus.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(Focused(), 0);
    // Clicking the body of a card selects it without touching its check box.
    EXPECT_TRUE(checkedEvents.empty());
}

TEST_F(CardViewTest, KeyboardMovesTheFocusAndShiftExtendsTheSelection) {
    Fill(30);
    const int page = sub().PageSize();
    // The PageDown step expects the focus to go from card 0 to card number page, which with a page
    // of 1 would look the same as a plain Down.
    ASSERT_GT(page, 1);
    // Each step starts from the focus and anchor the previous one left. A plain Down to card 1
    // sets the anchor there, so Shift+Down twice gives 1 to 3 and Shift+Up shrinks the range to 1
    // and 2.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int focused;
        std::vector<int> selected; // empty: the focused card alone
    } steps[] = {
        {Qt::Key_Down, {}, 0, {}}, // nothing focused yet: the first card
        {Qt::Key_Down, {}, 1, {}},
        {Qt::Key_Down, Qt::ShiftModifier, 2, {1, 2}},
        {Qt::Key_Down, Qt::ShiftModifier, 3, {1, 2, 3}},
        {Qt::Key_Up, Qt::ShiftModifier, 2, {1, 2}},
        {Qt::Key_Down, Qt::ControlModifier, 3, {1, 2}}, // Ctrl moves the focus alone
        {Qt::Key_End, {}, 29, {}},
        {Qt::Key_Down, {}, 29, {}},
        {Qt::Key_Home, {}, 0, {}},
        {Qt::Key_Up, {}, 0, {}},
        {Qt::Key_PageDown, {}, page, {}},
        {Qt::Key_PageUp, {}, 0, {}},
        {Qt::Key_End, Qt::ShiftModifier, 29, {}},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&view, step.key, step.modifiers);
        EXPECT_EQ(Focused(), step.focused) << step.key;
        std::vector<int> expected = step.selected;
        // A plain key selects the card it moves to. An empty list on a step with a modifier skips
        // the comparison instead; that is the Shift+End step, whose result is checked by count
        // after the loop.
        if (expected.empty() && step.modifiers == Qt::NoModifier)
            expected = {step.focused};
        if (!expected.empty()) {
            EXPECT_EQ(Selected(), expected) << step.key;
        }
    }
    EXPECT_EQ(sub().SelectedCount(), 30u); // Shift+End from the first card
    // The focused card is scrolled into view.
    EXPECT_TRUE(view.viewport()->rect().contains(sub().NodeRect(card(29))));
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(sub().SelectedCount(), 30u);
}

TEST_F(CardViewTest, SpaceAndClicksOnTheBoxToggleEnabledCheckBoxes) {
    Fill(3);
    card(2)->SetCheckEnabled(false);
    // With nothing focused yet, Down lands on card 0, which Space then toggles.
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(card(0)->Checked());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CheckBoxPoint(1));
    EXPECT_TRUE(card(1)->Checked());
    EXPECT_EQ(Focused(), 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CheckBoxPoint(1));
    EXPECT_FALSE(card(1)->Checked());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CheckBoxPoint(2));
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(card(2)->Checked());
    // Card 1 is listed twice, once for checking and once for unchecking; the disabled card 2
    // raised nothing.
    EXPECT_EQ(checkedEvents, (std::vector<TVEMOCardViewItem*>{card(0), card(1), card(1)}));
    // Setting the state in code raises no event; without check boxes nothing toggles.
    card(2)->SetChecked(true);
    sub().SetCheckBoxes(false);
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_FALSE(card(1)->Checked());
    // Still the three events from before, so Space toggled no card at all, whichever one had the
    // focus.
    EXPECT_EQ(checkedEvents.size(), 3u);
}

TEST_F(CardViewTest, DoubleClickOnACardRaisesItsEventAndExceptionsStayInside) {
    Fill(3);
    std::vector<TVEMOCardViewItem*> clicked;
    // The click is recorded before the throw, so the test can see that the handler ran although
    // its exception never reaches the test.
    view.OnNodeDblClicked = [&](TVEMOCardViewItem& node) {
        clicked.push_back(&node);
        throw std::runtime_error("handler failed");
    };
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, sub().NodeRect(card(1)).center());
    EXPECT_EQ(clicked, (std::vector<TVEMOCardViewItem*>{card(1)}));
    EXPECT_EQ(Focused(), 1);
    // Two quick clicks on a check box (a press, then a double click) toggle it twice and
    // open nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, CheckBoxPoint(2));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, CheckBoxPoint(2));
    EXPECT_EQ(clicked.size(), 1u);
    EXPECT_FALSE(card(2)->Checked());
    // The box was switched on and off again, so it ends unchecked after two events, and the one
    // recorded double click is still that of card 1.
    EXPECT_EQ(checkedEvents.size(), 2u);
}

TEST_F(CardViewTest, SortingIsStableAndRenumbers) {
    Fill(6);
    // By number modulo 3, descending: equal keys keep their list order.
    sub().Sort([](const TVEMOCardViewItem& a, const TVEMOCardViewItem& b) {
        // A negative result puts a first. The remainders of 0 to 5 are 0, 1, 2, 0, 1, 2, so the
        // descending order is 2 and 5, then 1 and 4, then 0 and 3.
        return *static_cast<int*>(b.Data()) % 3 - *static_cast<int*>(a.Data()) % 3;
    });
    std::vector<int> order;
    for (size_t i = 0; i < sub().Count(); ++i) {
        EXPECT_EQ(sub().Node(i)->Index(), i);
        // Without grouping the position on screen equals the position in the list, and both must
        // be renumbered by the sort.
        EXPECT_EQ(sub().Node(i)->DisplayIndex(), i);
        order.push_back(*static_cast<int*>(sub().Node(i)->Data()));
    }
    EXPECT_EQ(order, (std::vector<int>{2, 5, 1, 4, 0, 3}));
    EXPECT_LT(sub().NodeRect(card(2)).top(), sub().NodeRect(card(0)).top());
}

TEST_F(CardViewTest, DeletingTheSelectionAsksFirstAndFocusesTheNextCard) {
    Fill(5);
    Click(1);
    Click(3, Qt::ControlModifier);
    Click(2, Qt::ControlModifier); // focus on 2, selection 1, 2, 3
    int asked = 0;
    bool allow = false;
    view.OnCanDeleteSelected = [&] {
        ++asked;
        return allow;
    };
    EXPECT_FALSE(view.DeleteSelected());
    EXPECT_EQ(sub().Count(), 5u);
    // A handler that throws counts as a refusal, and nothing is deleted. This one leaves asked
    // alone.
    view.OnCanDeleteSelected = [&]() -> bool {
        throw std::runtime_error("no answer");
    };
    EXPECT_FALSE(view.DeleteSelected());
    EXPECT_EQ(sub().Count(), 5u);

    view.OnCanDeleteSelected = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(view.DeleteSelected());
    // One question from the refusing handler and one from the consenting handler.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(sub().Count(), 2u);
    EXPECT_EQ(sub().Node(1), card(4));
    EXPECT_EQ(sub().Node(1)->Index(), 1u);
    // The focus was on 2; card 3 went with the selection, so the next survivor is 4.
    EXPECT_EQ(Focused(), 4);
    EXPECT_EQ(sub().SelectedCount(), 0u);
    EXPECT_FALSE(view.DeleteSelected()); // nothing selected: nothing asked
    EXPECT_EQ(asked, 2);

    // One by one inside an update, the layout waiting: the focus goes to the card after the
    // focused one on screen, never to one already freed.
    Fill(4); // the list: 0, 4, then 0 to 3 anew
    // The numbers 1, 2 and 3 were deleted earlier, so each now names one card, while 0 names two.
    // The list is 0, 4, 0, 1, 2, 3.
    sub().SetFocusedNode(card(1));
    sub().BeginUpdate();
    // Card 2 goes first, while card 1 still has the focus. Deleting card 1 must then skip the
    // freed neighbour and choose 3.
    sub().DeleteNode(card(2));
    sub().DeleteNode(card(1));
    sub().EndUpdate();
    EXPECT_EQ(Focused(), 3);
    sub().DeleteNode(card(3));
    // Card 3 was at the end of the list, so the focus moves back to the second card numbered 0.
    EXPECT_EQ(Focused(), 0);
    EXPECT_EQ(sub().Count(), 3u);

    // The last card gone: the focus falls back to the one before it.
    Click(4);
    view.DeleteSelected();
    EXPECT_EQ(Focused(), 0);
    // Looking for a card that no longer exists returns false and also drops the current focus.
    EXPECT_FALSE(sub().FocusNodeByData(&numbers[4]));
    EXPECT_EQ(Focused(), -1);
}

TEST_F(CardViewTest, OnlyCardsInViewAreLaidOutAndEachLayoutIsKept) {
    Fill(1000);
    // NodeLayoutCount is a running total, so the test compares differences between two readings.
    const int64_t start = sub().NodeLayoutCount();
    view.grab();
    const int64_t visible = sub().NodeLayoutCount() - start;
    EXPECT_GT(visible, 0);
    // The limit is the number of default height cards that fit into 300 pixels, plus two for cards
    // cut off at the top and bottom edges. With a height of 80, for example, it would be 300 / 80
    // + 2 = 5.
    EXPECT_LE(visible, 300 / sub().ScaleValue(TVEMOCardViewSubClass::kDefaultCardHeight) + 2);

    view.grab(); // warm: nothing is laid out again
    EXPECT_EQ(sub().NodeLayoutCount() - start, visible);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->value() + 1);
    view.grab(); // scrolling moves cards, it does not change their layout
    // A scroll by one step may bring one new card into view, which is the only extra layout
    // allowed.
    EXPECT_LE(sub().NodeLayoutCount() - start, visible + 1);

    const int64_t beforeResize = sub().NodeLayoutCount();
    // A new width makes the kept layouts stale, but just the cards in view are laid out again, not
    // the whole thousand.
    view.resize(500, 300);
    view.grab();
    EXPECT_GT(sub().NodeLayoutCount(), beforeResize);
    EXPECT_LE(sub().NodeLayoutCount() - beforeResize, visible + 1);

    const int64_t beforeDpi = sub().NodeLayoutCount();
    sub().SetTargetDPI(144);
    view.grab();
    EXPECT_GT(sub().NodeLayoutCount(), beforeDpi);
}

TEST_F(CardViewTest, ScreenReadersSeeTheCardsWithTheirTextsAndStates) {
    Fill(3);
    card(1)->SetChecked(true);
    // Cards 1 and 2 end up selected and card 1 is also checked, which leaves card 0 as the
    // counterexample for both states.
    Click(1);
    Click(2, Qt::ControlModifier);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_TRUE(list->state().multiSelectable);
    ASSERT_EQ(list->childCount(), 3);

    QAccessibleInterface* item = list->child(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "Card 1");
    // The carriage return of the second text is gone, and the third text follows on a line of its
    // own.
    EXPECT_EQ(item->text(QAccessible::Description), "first line 1\nsecond line\nbottom");
    EXPECT_TRUE(item->state().checkable);
    EXPECT_TRUE(item->state().checked);
    EXPECT_TRUE(item->state().selected);
    EXPECT_EQ(list->indexOfChild(item), 1);
    EXPECT_EQ(item->parent(), list);
    EXPECT_FALSE(list->child(0)->state().checked);
    EXPECT_FALSE(list->child(0)->state().selected);
    EXPECT_EQ(list->child(1), item); // one interface per card

    // Its toggle action is the user's toggle.
    QAccessibleActionInterface* actions = item->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(card(1)->Checked());
    // SetChecked at the start raised no event, so the single event comes from the accessibility
    // action, which takes the same route as a click.
    EXPECT_EQ(checkedEvents.size(), 1u);

    // Deleting the cards frees their interfaces.
    const QAccessible::Id id = QAccessible::uniqueId(item);
    view.DeleteSelected();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
    EXPECT_EQ(list->childCount(), 1);
}

} // namespace
