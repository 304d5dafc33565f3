// Action classes, the action list and the registry.
#include "CoreTestSupport.h"

#include "runtime/base/Localization.h"

#include <map>

using namespace coretest;

namespace {

// Exercises action classes as run-time descriptors, the registry that finds them by name and the
// list of actions a task holds. ClockTest's SetUp empties the action log and fills the registry if
// it is empty; the tests then add actions to task_ by descriptor and compare logged calls, class
// names or saved XML. The registry and the localization class are global, so the tests that change
// them put them back. TTestTexts supplies two fixed texts for the name lookups.
class TTestTexts : public TBRXLocalization {
public:
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override {
        static const std::map<std::string, std::string, std::less<>> texts{
            {"Scheduler.Actions\\CloseApp", "Close the player"},
            {"Scheduler.Actions\\GroupA", "First of the group"},
        };
        // Section and key are joined by a backslash, as in the table above. A miss returns false
        // and leaves the caller's value as it was.
        auto it = texts.find(std::string(section) + "\\" + std::string(key));
        if (it == texts.end())
            return false;
        value = it->second;
        return true;
    }
};

// Has neither a category nor a compatibility rule of its own, so it shows what an action gets from
// the base class. It stays out of the registry, whose count the tests rely on.
class TSchedulerCloseAppAction : public TSchedulerAction {
public:
    static const TSchedulerActionClass Class;
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return Class; }
    void Execute() override {}
};
const TSchedulerActionClass TSchedulerCloseAppAction::Class{
    .name = "TSchedulerCloseAppAction",
    .parent = &TSchedulerAction::Class,
    .factory = CreateSchedulerAction<TSchedulerCloseAppAction>};

class ActionTest : public ClockTest {
protected:
    TSchedulerTask task_{nullptr};
    TSchedulerActions& actions() { return task_.Actions(); }
    // Names in list order, so one comparison covers both which actions are there and how they are
    // ordered.
    std::vector<std::string> Classes() const {
        std::vector<std::string> names;
        for (const auto& action : task_.Actions())
            names.push_back(action->ClassName());
        return names;
    }
};

} // namespace

TEST_F(ActionTest, RegistryKeepsRegistrationOrderAndFindsExactNames) {
    // The six classes of RegisterTestActions; the index checks below depend on this count.
    ASSERT_EQ(TSchedulerActionRepository::Count(), 6u);
    EXPECT_EQ(&TSchedulerActionRepository::Get(1), &TSchedulerGroupAAction::Class);
    EXPECT_EQ(TSchedulerActionRepository::Find("TSchedulerFreeAction"),
              &TSchedulerFreeAction::Class);
    // Names are matched with regard to case.
    EXPECT_EQ(TSchedulerActionRepository::Find("tschedulerfreeaction"), nullptr);
    EXPECT_EQ(TSchedulerActionRepository::Find(""), nullptr);
    // Indexes start at 0, so 6 is one past the end.
    EXPECT_THROW(TSchedulerActionRepository::Get(6), EInvalidArgument);
    // TGroupAction has no factory, so nothing could be created from it and the registry refuses
    // it.
    EXPECT_THROW(TSchedulerActionRepository::Register(TGroupAction::Class), EInvalidArgument);

    TSchedulerActionRepository::Clear();
    EXPECT_EQ(TSchedulerActionRepository::Count(), 0u);
    TSchedulerActionRepository::Register(TSchedulerFreeAction::Class);
    TSchedulerActionRepository::Register(TSchedulerFreeAction::Class); // no duplicate check
    EXPECT_EQ(TSchedulerActionRepository::Count(), 2u);
    // RegisterTestActions returns at once when the registry holds anything, so without this the
    // two copies would stay for the tests that follow.
    TSchedulerActionRepository::Clear();
    RegisterTestActions();
}

TEST_F(ActionTest, ClassOperationsWithoutAnInstance) {
    LangSetFileClass(
        []() -> std::unique_ptr<TBRXLocalization> { return std::make_unique<TTestTexts>(); });
    // The key is the class name without its TScheduler prefix and Action suffix:
    // TSchedulerCloseAppAction looks up CloseApp.
    EXPECT_EQ(TSchedulerCloseAppAction::Class.GetName(), "Close the player");
    EXPECT_EQ(TSchedulerGroupAAction::Class.GetName(), "First of the group");
    EXPECT_EQ(TSchedulerGroupBAction::Class.GetName(), ""); // key missing
    task_.Actions().Add(TSchedulerCloseAppAction::Class);
    // An action without a description of its own shows the name of its class.
    EXPECT_EQ(task_.Actions()[0]->ToString(), "Close the player");
    LangSetFileClass(nullptr);

    EXPECT_EQ(TSchedulerGroupBAction::Class.GetCategory(), "Group"); // inherited
    EXPECT_EQ(TSchedulerCloseAppAction::Class.GetCategory(), "");
    EXPECT_TRUE(TSchedulerGroupBAction::Class.InheritsFrom(TGroupAction::Class));
    EXPECT_FALSE(TGroupAction::Class.InheritsFrom(TSchedulerGroupBAction::Class));
    // Without a factory there is nothing to create an instance with.
    EXPECT_THROW(TGroupAction::Class.Create(&task_), EInvalidOperation);
}

// The rule comes from the actions already in the list, with the newcomer as argument. GroupA has
// no rule itself and uses its parent's, which refuses descendants of TGroupAction, so GroupB is
// turned away and CloseApp gets in. The base class's rule refuses a second action of the same
// class.
TEST_F(ActionTest, AddAsksEveryActionPresentAndRefusesWithoutChangingTheList) {
    struct Case {
        const char* name;
        // Added first and in this order, so these must accept one another.
        std::vector<const TSchedulerActionClass*> present;
        const TSchedulerActionClass* added;
        bool accepted;
    };
    const Case cases[] = {
        {"a second of the same class",
         {&TSchedulerCloseAppAction::Class},
         &TSchedulerCloseAppAction::Class,
         false},
        {"another class", {&TSchedulerCloseAppAction::Class}, &TSchedulerGroupAAction::Class, true},
        {"another member of the group",
         {&TSchedulerGroupAAction::Class},
         &TSchedulerGroupBAction::Class,
         false},
        {"a class outside the group",
         {&TSchedulerGroupAAction::Class},
         &TSchedulerCloseAppAction::Class,
         true},
        {"a free class twice",
         {&TSchedulerFreeAction::Class, &TSchedulerGroupAAction::Class},
         &TSchedulerFreeAction::Class,
         true},
        {"the newcomer's own rule is not asked",
         {&TSchedulerFreeAction::Class},
         &TSchedulerPickyAction::Class,
         true},
        {"after a picky one", {&TSchedulerPickyAction::Class}, &TSchedulerFreeAction::Class, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actions().Clear();
        for (const TSchedulerActionClass* p : c.present)
            actions().Add(*p);
        // Taken after the setup, so a refused action that slipped into the list would show in the
        // count.
        const size_t before = actions().Count();
        if (c.accepted) {
            TSchedulerAction* added = actions().Add(*c.added);
            // Descriptors are compared by address, since there is one static object for a class.
            EXPECT_EQ(&added->GetClass(), c.added);
            EXPECT_EQ(added->Task(), &task_);
            EXPECT_EQ(actions().Count(), before + 1);
        } else {
            try {
                actions().Add(*c.added);
                // Reached when Add returns instead of throwing.
                ADD_FAILURE() << "accepted";
            } catch (const ESchedulerActionIsUncompatible& e) {
                EXPECT_EQ(std::string(e.what()),
                          std::string("The ") + c.added->name +
                              " action is incompatible with other actions in the list");
                // The exception names the newcomer, not the action that refused it.
                EXPECT_EQ(e.ActionClassName(), c.added->name);
            }
            EXPECT_EQ(actions().Count(), before);
        }
    }
}

// Both calls follow the parent chain, so GroupB answers to TGroupAction but not to its sibling
// GroupA. Find returns the first match in list order: asked for the base class, it gives the Free
// action at index 0.
TEST_F(ActionTest, ContainsAndFindMatchDerivedClasses) {
    actions().Add(TSchedulerFreeAction::Class);
    TSchedulerAction* b = actions().Add(TSchedulerGroupBAction::Class);
    EXPECT_TRUE(actions().Contains(TGroupAction::Class));
    EXPECT_EQ(actions().Find(TGroupAction::Class), b);
    EXPECT_EQ(actions().Find(TSchedulerAction::Class), actions()[0]);
    EXPECT_FALSE(actions().Contains(TSchedulerGroupAAction::Class));
    EXPECT_EQ(actions().Find(TSchedulerCloseAppAction::Class), nullptr);
}

TEST_F(ActionTest, ExecutePreparesAllThenExecutesAllAndRefusesWhileOneRuns) {
    task_.SetName("t");
    // The cast is valid because the factory of this class created the object; it opens up the test
    // fields.
    auto* first = static_cast<TRecordingAction*>(actions().Add(TRecordingAction::Class));
    actions().Add(TSchedulerFreeAction::Class);
    actions().Add(TSchedulerFreeAction::Class);
    actions().Execute();
    // The recording action logs both hooks, the Free ones just Execute.
    EXPECT_EQ(ActionLog(),
              (std::vector<std::string>{"t:BeforeExecute", "t:Execute", "Free", "Free"}));

    ActionLog().clear();
    // One running action is enough to hold back the whole list, the two Free actions included.
    first->running = true;
    actions().Execute();
    EXPECT_TRUE(ActionLog().empty());
    actions().Cancel();
    // The recording action clears its own flag in Cancel, which is why the second Cancel finds
    // nothing to do.
    EXPECT_EQ(ActionLog(), std::vector<std::string>{"t:Cancel"});
    ActionLog().clear();
    actions().Cancel(); // nothing runs any more
    EXPECT_TRUE(ActionLog().empty());
}

// Of the five entries three survive. An unknown or absent class is skipped without an error, the
// element's own name does not matter, and an action nested inside another is not read.
TEST_F(ActionTest, LoadSkipsUnknownClassesAndKeepsOrderThroughSaving) {
    TBRXXMLDocument doc;
    ASSERT_TRUE(
        doc.LoadFromString(
               "<actions>"
               "<action class='TSchedulerRecordingAction' setting='4'/>"
               "<action class='TSchedulerNoSuchAction'/>"
               "<action/>"
               "<item class='TSchedulerGroupAAction'><action class='TSchedulerFreeAction'/></item>"
               "<action class='TSchedulerFreeAction'/>"
               "</actions>")
            .Complete());
    actions().DataLoad(TBRXXMLNode(doc.Native().first_child()));
    EXPECT_EQ(Classes(),
              (std::vector<std::string>{"TSchedulerRecordingAction", "TSchedulerGroupAAction",
                                        "TSchedulerFreeAction"}));
    EXPECT_EQ(static_cast<TRecordingAction*>(actions()[0])->setting, 4);

    TBRXXMLDocument out;
    TBRXXMLNode node = out.Root().Add("actions");
    actions().DataSave(node);
    // An entry read from an item element is written as an action element, with its class ahead of
    // its settings.
    EXPECT_EQ(out.SaveToString(), "<?xml version=\"1.0\"?>\n<actions>\n"
                                  "  <action class=\"TSchedulerRecordingAction\" setting=\"4\" />\n"
                                  "  <action class=\"TSchedulerGroupAAction\" />\n"
                                  "  <action class=\"TSchedulerFreeAction\" />\n</actions>\n");
    TSchedulerTask other(nullptr);
    // Loads what was just saved into another task, so the written form has to be readable again.
    other.Actions().DataLoad(node);
    EXPECT_EQ(other.Actions().Count(), 3u);
    EXPECT_EQ(other.Actions()[2]->ClassName(), std::string("TSchedulerFreeAction"));
}

TEST_F(ActionTest, LoadStopsAtAnIncompatiblePairKeepingWhatCameBefore) {
    TBRXXMLDocument doc;
    ASSERT_TRUE(doc.LoadFromString("<actions><action class='TSchedulerFreeAction'/>"
                                   "<action class='TSchedulerGroupAAction'/>"
                                   "<action class='TSchedulerGroupBAction'/>"
                                   "<action class='TSchedulerFreeAction'/></actions>")
                    .Complete());
    // GroupA refuses GroupB here. The load does not take back what it has added, and it does not
    // reach the last Free action, although that one would fit.
    EXPECT_THROW(actions().DataLoad(TBRXXMLNode(doc.Native().first_child())),
                 ESchedulerActionIsUncompatible);
    EXPECT_EQ(Classes(),
              (std::vector<std::string>{"TSchedulerFreeAction", "TSchedulerGroupAAction"}));
}

TEST_F(ActionTest, CloneMakesAnIndependentCopyForTheSameTask) {
    auto* original = static_cast<TRecordingAction*>(actions().Add(TRecordingAction::Class));
    original->setting = 9;
    original->running = true; // run-time state is not stored, so not copied
    // The copy is handed to the caller and does not join the list, so the count below stays at 1.
    std::unique_ptr<TSchedulerAction> copy = original->Clone();
    auto* clone = static_cast<TRecordingAction*>(copy.get());
    EXPECT_EQ(&clone->GetClass(), &TRecordingAction::Class);
    EXPECT_EQ(clone->Task(), &task_);
    EXPECT_EQ(clone->setting, 9);
    EXPECT_FALSE(clone->running);
    EXPECT_EQ(actions().Count(), 1u);
    // Lets the fixture tear the list down with nothing marked as running.
    original->running = false;
}
