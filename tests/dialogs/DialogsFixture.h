// A host for the dialogs' tests: the stand-in player's host objects on a virtual clock, texts
// through the host's localization service as in the plug-in, the actions and their settings
// dialogs registered, the shared images, and a scripted answer to every modal request.
#pragma once

#include "DialogsHost.h"
#include "LanguageFiles.h"

#include "runtime/base/VirtualClock.h"
#include "runtime/base/Xml.h"
#include "runtime/ui/DialogControls.h"
#include "runtime/ui/ModalDialogs.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>

namespace dialogstest {

// 2026-12-18 21:45:55 UTC, a Friday.
inline constexpr int64_t kStartUtcMs = 1797630355000;

// The steps a test expects, in order per kind: each dialog shown is handed to the next dialog
// step, each message box and file dialog to the next of its kind. A request without a step
// fails the test and is cancelled.
class TModalScript : public IBRXModalHandler {
public:
    using TDialogStep = std::function<void(QDialog&)>;
    using TBoxStep = std::function<QMessageBox::StandardButton(const TBRXMessageBoxRequest&)>;
    using TFileStep = std::function<std::optional<QString>(const TBRXOpenFileRequest&)>;

    TModalScript() { previous_ = BRXSetModalHandler(this); }
    ~TModalScript() { BRXSetModalHandler(previous_); }

    void OnDialog(TDialogStep step) { dialogs_.push_back(std::move(step)); }
    void OnMessageBox(TBoxStep step) { boxes_.push_back(std::move(step)); }
    void OnOpenFile(TFileStep step) { files_.push_back(std::move(step)); }
    // Every step was used.
    bool Done() const { return dialogs_.empty() && boxes_.empty() && files_.empty(); }

    void ExecDialog(QDialog& dialog) override {
        if (dialogs_.empty()) {
            ADD_FAILURE() << "unexpected dialog " << dialog.objectName().toStdString();
            return;
        }
        TDialogStep step = std::move(dialogs_.front());
        dialogs_.pop_front();
        step(dialog);
    }
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest& request) override {
        if (boxes_.empty()) {
            ADD_FAILURE() << "unexpected message box " << request.text.toStdString();
            return QMessageBox::NoButton;
        }
        TBoxStep step = std::move(boxes_.front());
        boxes_.pop_front();
        return step(request);
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest& request) override {
        if (files_.empty()) {
            ADD_FAILURE() << "unexpected file dialog";
            return std::nullopt;
        }
        TFileStep step = std::move(files_.front());
        files_.pop_front();
        return step(request);
    }

private:
    IBRXModalHandler* previous_;
    std::deque<TDialogStep> dialogs_;
    std::deque<TBoxStep> boxes_;
    std::deque<TFileStep> files_;
};

class TDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = &InstallVirtualClock(kStartUtcMs);
        host_ = std::make_unique<TDialogsHost>(
            std::filesystem::temp_directory_path() /
                ("vemo-dialogs-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()),
            VEMO_TEST_LANG_DIR);
        core_ = &host_->Core();
        script_ = std::make_unique<TModalScript>();
    }

    void TearDown() override {
        EXPECT_TRUE(script_->Done()) << "a scripted modal step was not used";
        script_.reset();
        host_.reset();
    }

    // The attributes `persistent` writes, "name=value" separated by blanks.
    static std::string Saved(const TSchedulerPersistent& persistent) {
        pugi::xml_document document;
        TBRXXMLNode node(document.append_child("node"));
        persistent.DataSave(node);
        std::string text;
        for (pugi::xml_attribute a = node.Native().first_attribute(); a; a = a.next_attribute())
            text += std::string(text.empty() ? "" : " ") + a.name() + "=" + a.value();
        return text;
    }

    template <class T> static T& Control(QWidget& dialog, const char* name) {
        return TBRXDialogControls::Find<T>(dialog, QString::fromLatin1(name));
    }
    static void Click(QWidget& dialog, const char* name) {
        TBRXDialogControls::Click(dialog, QString::fromLatin1(name));
    }
    static void Check(QWidget& dialog, const char* name, bool checked) {
        TBRXDialogControls::SetChecked(dialog, QString::fromLatin1(name), checked);
    }
    static void Set(QWidget& dialog, const char* name, const QString& value) {
        TBRXDialogControls::SetValue(dialog, QString::fromLatin1(name), value);
    }
    static bool Shown(QWidget& dialog, const char* name) {
        return Control<QWidget>(dialog, name).isVisible();
    }
    static bool Enabled(QWidget& dialog, const char* name) {
        return Control<QWidget>(dialog, name).isEnabled();
    }

    TBRXVirtualClock* clock_ = nullptr;
    std::unique_ptr<TDialogsHost> host_;
    TVEMOHostCore* core_ = nullptr;
    std::unique_ptr<TModalScript> script_;
};

} // namespace dialogstest
