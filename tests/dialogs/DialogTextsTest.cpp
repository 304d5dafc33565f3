// Every dialog in both languages: each control that shows a text got it from the language file,
// captions carry mnemonics that do not clash, every control a screen reader reaches has a
// name, and Tab walks the controls in the intended order.
#include "DialogsFixture.h"

#include "core/Scheduler.h"
#include "dialogs/TaskEditorDialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

#include <map>
#include <set>

namespace {

using namespace dialogstest;

// Texts that code builds from the task descriptions rather than from the dialog's section.
const std::set<QString> kDescriptionCaptions = {"lbEvery", "lbEveryThroughoutDay",
                                                "cbDay1",  "cbDay2",
                                                "cbDay3",  "cbDay4",
                                                "cbDay5",  "cbDay6",
                                                "cbDay7",  "cbContinuePlaylistPlayback"};
// The design-time items of the drop-down lists.
const std::set<QString> kDesignItems = {
    "OnTime", "OnEndOfInterval", "OnEndOfTrack", "OnEndOfQueue", "OnEndOfPlaylist", "Daily",
    "Weekly", "Monthly",         "Yearly",       "Tracks",       "Minutes"};

// A caption that a person reads: a design-time text (the component's own name) means the
// language file has no text for it.
void ExpectTranslated(const QString& text, const QString& name) {
    EXPECT_FALSE(text.isEmpty()) << name.toStdString() << " shows no text";
    EXPECT_NE(text, name) << name.toStdString() << " has no text in the language file";
}

QChar Mnemonic(const QString& caption) {
    const qsizetype at = caption.indexOf(u'&');
    return at >= 0 && at + 1 < caption.size() ? caption[at + 1].toLower() : QChar();
}

bool ShowsText(const QAbstractButton& button) {
    const auto* tool = qobject_cast<const QToolButton*>(&button);
    return !(tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly) && !button.text().isEmpty();
}

// Checks the texts of every control shown now; the mnemonics of the captions shown together
// must be unique.
void CheckTexts(QDialog& d) {
    EXPECT_NE(d.windowTitle(), "Caption");
    EXPECT_FALSE(d.windowTitle().isEmpty());
    std::map<QChar, QString> mnemonics;
    auto caption = [&](const QString& text, const QString& name) {
        ExpectTranslated(text, name);
        if (kDescriptionCaptions.count(name))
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
                EXPECT_FALSE(list->itemText(i).isEmpty() || kDesignItems.count(list->itemText(i)))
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
QStringList TabOrder(QDialog& d) {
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
void CheckAccessibleNames(QDialog& d) {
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

class DialogTextsTest : public TDialogsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        TDialogsTest::SetUp();
        UseLanguage(GetParam());
        core_->Playlists().Add("Morning", "{morning}");
        scheduler_ = std::make_unique<TScheduler>();
        scheduler_->LoadFromString(R"(<scheduler><tasks><task id="{T}" name="Alarm">
            <actions><action class="TSchedulerStartPlaybackAction"/>
            <action class="TSchedulerChangeVolumeAction" volume="50"/></actions>
            </task></tasks></scheduler>)");
    }
    void TearDown() override {
        scheduler_.reset();
        TDialogsTest::TearDown();
    }
    TSchedulerTask& Task() { return *scheduler_->Tasks()[0]; }

    QWidget parent_;
    std::unique_ptr<TScheduler> scheduler_;
};

} // namespace

TEST_P(DialogTextsTest, TaskEditor) {
    script_->OnDialog([&](QDialog& d) {
        Check(d, "gbRecurrence", true);
        Check(d, "gbRepeatThroughoutDay", true);
        Set(d, "cbEveryKind", "1");
        Set(d, "tlActions", "0");
        CheckTexts(d);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "edName cbEventKind dteDateTime dteDateTimeButton0 dteDateTimeButton1 "
                  "dteDateTimeButton2 gbRecurrence edEvery cbEveryKind cbDay1 cbDay2 cbDay3 "
                  "cbDay4 cbDay5 cbDay6 cbDay7 gbRepeatThroughoutDay seTimeRange1 seTimeRange2 "
                  "edEveryThroughoutDay cbEveryKindThroughoutDay cbWaitForTrackToFinish "
                  "cbAllowWakeUp tlActions btnAdd btnDelete btnEdit btnOk btnCancel");
        for (const char* kind : {"1", "2"}) {
            Set(d, "cbEventKind", kind);
            CheckTexts(d);
            CheckAccessibleNames(d);
        }
        // The menus' items.
        for (const char* menu : {"pmActions", "pmNewAction"}) {
            for (QAction* item : Control<QMenu>(d, menu).actions()) {
                EXPECT_TRUE(item->isSeparator() || !item->text().isEmpty()) << menu;
            }
        }
    });
    EXPECT_FALSE(TVEMOSchedulerTaskEditorDialog::Execute(&parent_, Task()));
}

TEST_P(DialogTextsTest, PlaybackSettings) {
    script_->OnDialog([&](QDialog& d) {
        Set(d, "edFileName", "/music/a.mp3");
        CheckTexts(d);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "pcObjects edFileName edFileNameButton0 seFileOffset "
                  "cbContinuePlaylistPlayback btnOK btnCancel");
        Set(d, "pcObjects", "1");
        Check(d, "cbReturnToPreviousPlaylist", true);
        CheckTexts(d);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "pcObjects ccbPlaylists cbStartFromBeginning cbReturnToPreviousPlaylist "
                  "seReturnAfter btnOK btnCancel");
    });
    EXPECT_FALSE(Task().Actions()[0]->SettingsDialog()->Execute(&parent_));
}

TEST_P(DialogTextsTest, ChangeVolumeSettings) {
    script_->OnDialog([&](QDialog& d) {
        Check(d, "cbFading", true);
        Check(d, "cbBeforeTheAction", true);
        CheckTexts(d);
        CheckAccessibleNames(d);
        EXPECT_EQ(TabOrder(d).join(' ').toStdString(),
                  "seVolume cbFading seFading cbBeforeTheAction btnOK btnCancel");
    });
    EXPECT_FALSE(Task().Actions()[1]->SettingsDialog()->Execute(&parent_));
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsTest, ::testing::Values("en", "ru"));
