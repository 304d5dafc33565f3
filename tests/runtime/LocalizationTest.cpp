// The localization store, lookups with defaults, multi-part values and the change notice.
#include "runtime/base/Localization.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks the process-wide text store and the splitting of multi-part values. MapStore answers from
// a fixed in-memory table and CountingListener counts change notices. The first test installs the
// store's factory, looks texts up, signals a change, then removes both listener and store, so that
// no state is left for later tests.
class MapStore : public TBRXLocalization {
public:
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override {
        // Section and key are joined by one backslash, so "Scheduler" and "Days" find the entry
        // Scheduler\Days.
        auto it = Texts().find(std::string(section) + "\\" + std::string(key));
        if (it == Texts().end())
            return false;
        value = it->second;
        return true;
    }
    static std::map<std::string, std::string>& Texts() {
        static std::map<std::string, std::string> texts{{"Scheduler\\Days", "day|days|days|days*"},
                                                        {"Messages\\153", "sec"}};
        return texts;
    }
    static std::unique_ptr<TBRXLocalization> Create() { return std::make_unique<MapStore>(); }
};

struct CountingListener : ILanguageListener {
    int changes = 0;
    void LanguageChanged() override { ++changes; }
};

} // namespace

TEST(Localization, LookupsUseTheStoreOrTheDefault) {
    LangSetFileClass(nullptr);
    EXPECT_EQ(LangGet("Scheduler", "Days", "fallback"), "fallback");
    CountingListener listener;
    LangAddListener(&listener);
    LangSetFileClass(&MapStore::Create);
    // The listener joined after the first LangSetFileClass, so only the installing of MapStore is
    // counted.
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(LangFileClass(), &MapStore::Create);
    EXPECT_EQ(LangGet("Scheduler", "Days", "x"), "day|days|days|days*");
    EXPECT_EQ(LangGet("Scheduler", "Nope", "x"), "x");
    // The number becomes a key of the section "Messages"; an unknown one gives an empty text.
    EXPECT_EQ(LangGetMsg(153), "sec");
    EXPECT_EQ(LangGetMsg(154), "");
    LangNotifyChanged();
    EXPECT_EQ(listener.changes, 2);
    // The listener lives on the stack and must leave the list before it goes. The reset below
    // therefore leaves its count at 2.
    LangRemoveListener(&listener);
    LangSetFileClass(nullptr);
    EXPECT_EQ(listener.changes, 2);
    EXPECT_EQ(LangStore(), nullptr);
}

TEST(Localization, ExtractPartCountsFromZero) {
    struct Case {
        const char* value;
        int index;
        const char* expected;
    } cases[] = {
        {"a|b|c|d", 0, "a"}, {"a|b|c|d", 3, "d"},     {"a|b|c|d", 4, ""},
        {"a|b|c|d", -1, ""}, {"single", 0, "single"}, {"single", 1, ""},
        {"a||c", 1, ""},     {"a||c", 2, "c"},        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LangExtractPart(c.value, c.index), c.expected) << c.value << " " << c.index;
}
