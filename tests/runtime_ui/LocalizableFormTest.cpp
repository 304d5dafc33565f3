// A form takes its texts by object name from its section, again on every language change.
#include "runtime/ui/LocalizableForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs a small form against an in-memory store of texts. The map here is shared state: the fixture
// refills it before each test, and MapStore looks up section and key in it. TForm builds its
// controls first and then calls Localize, which writes the texts into them and ends in LangChange.
// Later edits to the map reach an open form only through LangNotifyChanged.
std::map<std::string, std::string>& Texts() {
    static std::map<std::string, std::string> texts;
    return texts;
}

// Holds no texts of its own, so it makes no difference how many stores are created or when: each
// sees the current map.
class MapStore : public TBRXLocalization {
public:
    bool Lookup(std::string_view section, std::string_view key, std::string& value) override {
        // Section and key are joined by one backslash: "Form.cbKind" and "i[0]" give
        // "Form.cbKind\i[0]", the spelling used in SetUp.
        auto it = Texts().find(std::string(section) + "\\" + std::string(key));
        if (it == Texts().end())
            return false;
        value = it->second;
        return true;
    }
    static std::unique_ptr<TBRXLocalization> Create() { return std::make_unique<MapStore>(); }
};

// The parent must already have a layout, since the control is added to it. The object name given
// here is the key under which the control's text is found.
template <class T> T* Named(QWidget* parent, const char* name) {
    auto* control = new T(parent);
    control->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(control);
    return control;
}

class TForm : public TBRXLocalizableForm {
public:
    explicit TForm(QWidget* parent = nullptr) : TBRXLocalizableForm("Form", parent) {
        setLayout(new QVBoxLayout);
        label = Named<QLabel>(this, "lbName");
        // The design text equals the object name, so a text that was not replaced shows up at once
        // in a comparison.
        label->setText("lbName");
        edit = Named<QLineEdit>(this, "edName");
        label->setBuddy(edit);
        check = Named<QCheckBox>(this, "cbOption");
        check->setText("cbOption");
        group = Named<QGroupBox>(this, "gbGroup");
        // Named adds to the layout of the parent it is given, so the group needs one before
        // edInGroup is made.
        group->setLayout(new QVBoxLayout);
        inGroup = Named<QLineEdit>(group, "edInGroup");
        tabs = Named<QTabWidget>(this, "pcPages");
        auto* page = new QWidget;
        page->setObjectName("pcpFirst");
        tabs->addTab(page, "pcpFirst");
        list = Named<QComboBox>(this, "cbKind");
        list->addItems({"OnTime", "OnEndOfTrack"});
        imageButton = Named<QToolButton>(this, "btnAdd");
        action = new QAction("acEdit", this);
        action->setObjectName("acEdit");
        // Must come last, when all the controls exist and have their names. The call is made in
        // this constructor, not the base one, so LangChange already reaches the override below.
        Localize();
    }
    void LangChange() override {
        ++refreshes;
        // Copied during the call: the title read afterwards could not show whether the texts were
        // set before or after the refresh.
        refreshedTitle = windowTitle();
    }

    QLabel* label;
    QLineEdit* edit;
    QCheckBox* check;
    QGroupBox* group;
    QLineEdit* inGroup;
    QTabWidget* tabs;
    QComboBox* list;
    QToolButton* imageButton;
    QAction* action;
    int refreshes = 0;
    QString refreshedTitle;
};

class LocalizableFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Assigned as a whole, which also drops what an earlier test changed. The list has a key
        // for item 0 only.
        Texts() = {
            {"Form\\Caption", "Title"},          {"Form\\lbName", "&Name"},
            {"Form\\cbOption", "&Option"},       {"Form\\cbOption.Hint", "What the option does"},
            {"Form\\gbGroup", "Group"},          {"Form\\edInGroup.Hint", "The value of the group"},
            {"Form\\edName.Hint", "Typed name"}, {"Form\\pcpFirst", "First page"},
            {"Form.cbKind\\i[0]", "At a time"},  {"Form\\btnAdd.Hint", "Add"},
            {"Form\\acEdit", "&Edit"},           {"Form\\acEdit.Hint", "Edit the selection"}};
        LangSetFileClass(&MapStore::Create);
    }
    void TearDown() override { LangSetFileClass(nullptr); }
};

} // namespace

TEST_F(LocalizableFormTest, AppliesTextsByObjectNameThenRefreshes) {
    TForm form;
    EXPECT_EQ(form.windowTitle(), "Title");
    EXPECT_EQ(form.label->text(), "&Name");
    EXPECT_EQ(form.check->text(), "&Option");
    EXPECT_EQ(form.check->toolTip(), "What the option does");
    EXPECT_EQ(form.group->title(), "Group");
    EXPECT_EQ(form.tabs->tabText(0), "First page");
    EXPECT_EQ(form.list->itemText(0), "At a time");
    EXPECT_EQ(form.list->itemText(1), "OnEndOfTrack"); // no key: the design text stays
    EXPECT_EQ(form.action->text(), "&Edit");
    EXPECT_EQ(form.action->toolTip(), "Edit the selection");
    EXPECT_EQ(form.refreshes, 1);
    EXPECT_EQ(form.refreshedTitle, "Title"); // the refresh runs after the texts
    EXPECT_EQ(form.LangValue("lbName"), "&Name");
    EXPECT_EQ(form.LangValue("Nope", "default"), "default");
}

TEST_F(LocalizableFormTest, ControlsWithoutTextOrLabelAreNamedByTheirHint) {
    TForm form;
    EXPECT_EQ(form.imageButton->accessibleName(), "Add");
    // The title of the surrounding group does not count as a label, so the hint is used.
    EXPECT_EQ(form.inGroup->accessibleName(), "The value of the group");
    EXPECT_EQ(form.edit->accessibleName(), "");  // its label names it
    EXPECT_EQ(form.check->accessibleName(), ""); // its caption names it
}

TEST_F(LocalizableFormTest, ALanguageChangeReappliesTextsToOpenForms) {
    TForm form;
    // Built and destroyed before the notification, which would otherwise call into a dead object.
    auto closed = std::make_unique<TForm>();
    closed.reset(); // a freed form no longer listens
    Texts()["Form\\Caption"] = "Titel";
    Texts()["Form\\cbOption"] = "&Möglichkeit";
    Texts()["Form.cbKind\\i[0]"] = "Zu einer Zeit";
    // Changing the map alone leaves the controls as they were.
    LangNotifyChanged();
    EXPECT_EQ(form.windowTitle(), "Titel");
    EXPECT_EQ(form.check->text(), "&Möglichkeit");
    EXPECT_EQ(form.list->itemText(0), "Zu einer Zeit");
    // One refresh from the constructor and one from the notification.
    EXPECT_EQ(form.refreshes, 2);
    EXPECT_EQ(form.refreshedTitle, "Titel");
}
