// Update counting, the owning object list and the listener list.
#include "runtime/base/ListenerList.h"
#include "runtime/base/LockablePersistent.h"
#include "runtime/base/ObjectList.h"
#include "runtime/base/UnknownObject.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Tests the small building blocks for change signals and ownership, each with a helper that
// records what happens to it. Counted notes the deliveries of an updatable object, Item logs when
// its list frees it, Listener logs its calls and can change the list from inside one, and Tracked
// raises a flag when it is freed. The order in these logs is what most checks compare.
class Counted : public TBRXLockablePersistent {
public:
    int deliveries = 0;
    TBRXChanges last = 0;
    bool fail = false;

protected:
    void DoChanged(TBRXChanges changes) override {
        ++deliveries;
        last = changes;
        // Thrown only after counting, so a delivery that fails still shows in `deliveries`.
        if (fail)
            throw std::runtime_error("listener failed");
    }
};

} // namespace

TEST(LockablePersistent, NestedUpdatesDeliverOnceAtTheOutermostEnd) {
    Counted c;
    // Outside an update a change is delivered at once.
    c.Changed(TBRXChangeKind::Content);
    EXPECT_EQ(c.deliveries, 1);
    c.BeginUpdate();
    c.BeginUpdate();
    c.Changed(TBRXChangeKind::Content);
    c.Changed(TBRXChangeKind::State);
    c.EndUpdate();
    // The inner end only lowers the nesting from 2 to 1, so both changes stay pending.
    EXPECT_EQ(c.deliveries, 1);
    c.EndUpdate();
    EXPECT_EQ(c.deliveries, 2);
    // Kinds signalled during the update are joined bit by bit into one delivery.
    EXPECT_EQ(c.last, static_cast<TBRXChanges>(TBRXChangeKind::Content) |
                          static_cast<TBRXChanges>(TBRXChangeKind::State));
    c.EndUpdate(); // unbalanced: ignored
    c.BeginUpdate();
    c.EndUpdate(); // nothing signalled: nothing delivered
    EXPECT_EQ(c.deliveries, 2);
    c.BeginUpdate();
    c.Changed(TBRXChangeKind::Content);
    // Closes the update and drops the pending change.
    c.CancelUpdate();
    EXPECT_EQ(c.deliveries, 2);
}

TEST(LockablePersistent, UpdateScopeClosesOnExceptions) {
    Counted c;
    try {
        TBRXUpdateScope scope(c);
        c.Changed(TBRXChangeKind::Content);
        // Set after Changed, so the failure arises in the scope's destructor while logic_error is
        // already unwinding. An exception leaving a destructor at that point would end the
        // program.
        c.fail = true;
        throw std::logic_error("inside");
    } catch (const std::logic_error&) {
    }
    EXPECT_FALSE(c.IsUpdating());
    EXPECT_EQ(c.deliveries, 1); // delivered; its own failure was dropped during unwinding

    c.fail = true;
    // With no other exception under way, the scope's destructor lets the delivery's failure out,
    // yet the update is closed all the same.
    EXPECT_THROW(
        {
            TBRXUpdateScope scope(c);
            c.Changed(TBRXChangeKind::Content);
        },
        std::runtime_error);
    EXPECT_FALSE(c.IsUpdating());
}

namespace {

struct Item;
using ItemList = TBRXObjectList<Item>;

struct Item {
    Item(ItemList* list, std::vector<std::string>* log, std::string name)
        : list(list), log(log), name(std::move(name)) {}
    // Like a task: freeing an item takes it out of its list first.
    ~Item() {
        // The list must have let go of the item before freeing it. If Extract still found it here,
        // it would return a second owner and the item would be freed twice.
        EXPECT_EQ(list->Extract(this), nullptr);
        log->push_back(name);
    }
    ItemList* list;
    std::vector<std::string>* log;
    std::string name;
};

} // namespace

TEST(ObjectList, OwnsItemsAndExtractsWithoutFreeing) {
    std::vector<std::string> freed;
    {
        ItemList list;
        Item* a = list.Add(std::make_unique<Item>(&list, &freed, "a"));
        list.Add(std::make_unique<Item>(&list, &freed, "b"));
        Item* c = list.Add(std::make_unique<Item>(&list, &freed, "c"));
        std::unique_ptr<Item> out = list.Extract(a);
        EXPECT_EQ(out.get(), a);
        EXPECT_EQ(list.Count(), 2u);
        // With "a" gone, "b" moves to 0 and "c" to 1.
        EXPECT_EQ(list.IndexOf(c), 1);
        EXPECT_TRUE(freed.empty());
        list.Delete(0);
        EXPECT_EQ(freed, std::vector<std::string>{"b"});
        list.Delete(5); // out of range: nothing
        list.Add(std::move(out));
        list.Clear();
        // "a" was added again behind "c", and Clear frees from the back: after "b" come "a" and
        // then "c".
        EXPECT_EQ(freed, (std::vector<std::string>{"b", "a", "c"}));
        list.Add(std::make_unique<Item>(&list, &freed, "d"));
    }
    EXPECT_EQ(freed.back(), "d");
}

namespace {

struct Listener {
    std::string name;
    std::vector<std::string>* calls;
    std::function<void()> during;
    void Notify() {
        calls->push_back(name);
        if (during)
            during();
    }
};

} // namespace

TEST(ListenerList, RemovalsDuringAnEnumerationSkipNobody) {
    std::vector<std::string> calls;
    Listener a{"a", &calls, {}}, b{"b", &calls, {}}, c{"c", &calls, {}}, d{"d", &calls, {}},
        late{"late", &calls, {}};
    TBRXListenerList<Listener> list;
    for (Listener* l : {&a, &b, &c, &d})
        list.Add(l);
    list.Add(&a); // no duplicates
    // Runs while the list is being walked: "b" and "c" leave, yet "d" must still get its turn
    // although the entries before it changed.
    b.during = [&] {
        list.Remove(&b); // itself
        list.Remove(&c); // a later one: not called
        list.Add(&late); // joins from the next enumeration on
    };
    list.Enumerate([](Listener* l) { l->Notify(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "d"}));
    calls.clear();
    list.Enumerate([](Listener* l) { l->Notify(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "d", "late"}));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_FALSE(list.Contains(&b));
}

TEST(ListenerList, NestedEnumerationsSeeRemovalsAtOnce) {
    std::vector<std::string> calls;
    Listener a{"a", &calls, {}}, b{"b", &calls, {}};
    TBRXListenerList<Listener> list;
    list.Add(&a);
    list.Add(&b);
    bool nested = false;
    // The outer walk calls "a", which removes "b" and walks again. The flag stops the inner call
    // of "a" from recursing, and the outer walk then finds "b" gone, leaving two calls of "a".
    a.during = [&] {
        if (nested)
            return;
        nested = true;
        list.Remove(&b);
        list.Enumerate([](Listener* l) { l->Notify(); });
    };
    list.Enumerate([](Listener* l) { l->Notify(); });
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(list.Count(), 1u);
}

namespace {

struct Tracked : TBRXUnknownObject {
    explicit Tracked(bool* freed) : freed(freed) {}
    ~Tracked() override { *freed = true; }
    bool* freed;
};

} // namespace

TEST(UnknownObject, FreedWhenTheLastReferenceGoes) {
    bool freed = false;
    auto* object = new Tracked(&freed);
    object->AddRefObject();
    object->AddRefObject();
    // Two references were added and one release leaves 1, so a new object starts at zero.
    // ReleaseObject returns what remains and frees the object at 0, hence no delete here.
    EXPECT_EQ(object->ReleaseObject(), 1u);
    EXPECT_FALSE(freed);
    EXPECT_EQ(object->ReleaseObject(), 0u);
    EXPECT_TRUE(freed);
}
