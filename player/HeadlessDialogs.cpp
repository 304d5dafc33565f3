// The plug-ins' dialogs in the headless player: logged, answered and acted on by the script.
#include "HeadlessDialogs.h"

#include "HeadlessCommands.h"
#include "HeadlessSession.h"
#include "HostCore.h"
#include "ScriptLanguage.h"

#include "runtime/ui/CardView.h"
#include "runtime/ui/DialogControls.h"
#include "runtime/ui/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTabWidget>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Text(const QString& text) {
    return text.toStdString();
}

std::string Quoted(const QString& text) {
    return '"' + Text(text) + '"';
}

QString Name(const TScriptWord& word) {
    return QString::fromStdString(word.text);
}

// The object name comes first and the title follows in quotes, as in: OptionsForm "Options". Log
// lines and the error for a script that ends too early both use this form.
std::string DialogName(const QDialog& dialog) {
    return Text(dialog.objectName()) + ' ' + Quoted(dialog.windowTitle());
}

struct TButtonWord {
    const char* word;
    QMessageBox::StandardButton button;
};
// One table serves both directions: ButtonWords turns buttons into words, and Answer turns a word
// back into its button. The order here is the order in which the words are logged.
constexpr TButtonWord kButtons[] = {{"yes", QMessageBox::Yes},
                                    {"no", QMessageBox::No},
                                    {"ok", QMessageBox::Ok},
                                    {"cancel", QMessageBox::Cancel}};

// Yes, No and Cancel together give "yes/no/cancel". A button that is missing from the table is
// left out of the text, and the script has no word to answer with it.
std::string ButtonWords(QMessageBox::StandardButtons buttons) {
    std::string words;
    for (const TButtonWord& b : kButtons)
        if (buttons & b.button) {
            if (!words.empty())
                words += '/';
            words += b.word;
        }
    return words;
}

// Events are sent straight to a widget, past the window system, so this check keeps a script from
// acting on what a user could not reach. Qt counts a widget inside a hidden or disabled parent as
// hidden or disabled too.
void CheckUsable(const QWidget& widget, const TScriptWord& name) {
    if (!widget.isVisible())
        throw EScriptError("the control " + name.text + " is not shown");
    if (!widget.isEnabled())
        throw EScriptError("the control " + name.text + " is disabled");
}

// A mouse button pressed and released at `at` of `target`, or twice for a double click.
void MouseClick(QWidget& target, QPoint at, Qt::KeyboardModifiers modifiers, bool doubleClick) {
    const QPointF global = target.mapToGlobal(QPointF(at));
    // `buttons` is the state after the event, so a press carries the left button and a release
    // carries none, while the button that caused the event is the left one in both.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), global, Qt::LeftButton, buttons, modifiers);
        QCoreApplication::sendEvent(&target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // A double click follows Qt's own sequence: press, release, double click, release. The third
    // event takes the place of the second press, so a widget sees the first click complete before
    // it.
    if (doubleClick) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

} // namespace

// What waits for the script: a modal dialog, a question or a file dialog, innermost last.
struct TWait {
    // One of these three pointers is set, and it tells what kind of wait this is: Target accepts
    // only a dialog, Pending only the other two. They point to objects of the waiting caller,
    // which stays on the stack until the wait ends.
    QDialog* dialog = nullptr;
    const TBRXMessageBoxRequest* question = nullptr;
    const TBRXOpenFileRequest* file = nullptr;
    // Set by the answer command and tested before the next script line is run. A dialog does not
    // use it, because its wait ends when the dialog is no longer visible.
    bool answered = false;
    // Stays NoButton when the question is closed without a choice, or when a script error ends the
    // wait.
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    // Empty means that no file was chosen, which is also what a cancelled file dialog and a wait
    // ended by an error return.
    std::optional<QString> chosen;
};

// Stands in for the user: as the modal handler it runs script lines where a dialog would wait for
// input, and as an event filter it follows which dialogs are on screen. The commands below reach
// it through Ui.
class THeadlessDialogs::TImpl : public QObject, public IBRXModalHandler {
public:
    explicit TImpl(THeadlessSession& session) : session_(session) {
        // The handler that was set before is kept and put back by the destructor, so the runtime
        // is not left with a pointer to a destroyed object.
        previous_ = BRXSetModalHandler(this);
        qApp->installEventFilter(this);
    }
    ~TImpl() override {
        qApp->removeEventFilter(this);
        BRXSetModalHandler(previous_);
    }

    bool InModal() const { return !waits_.empty(); }

    // The dialog the commands act on: the innermost modal one, else the window shown last.
    QDialog& Target() {
        // While a question or a file dialog is innermost, the dialog beneath it is blocked as it
        // would be for a user, so commands on dialogs are refused until the answer is given.
        if (!waits_.empty() && !waits_.back()->dialog)
            throw EScriptError("a question or a file dialog waits for its answer");
        QDialog* target = waits_.empty() ? nullptr : waits_.back()->dialog;
        // Runs only when nothing modal waits. It goes from the window shown last to the first and
        // skips those that were deleted, whose pointer is then null, or are hidden.
        for (auto it = shown_.rbegin(); !target && it != shown_.rend(); ++it)
            if (*it && (*it)->isVisible())
                target = it->data();
        if (!target)
            throw EScriptError("no dialog is open");
        // Layout changes are posted in Qt and would otherwise still be pending; handling them now
        // gives the widgets their final places before a command computes where to click.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return *target;
    }
    TWait& Pending() {
        // The counterpart of Target: only a question or a file dialog can be answered. The
        // reference is to a local variable of MessageBox or OpenFile, valid while that call waits.
        if (waits_.empty() || waits_.back()->dialog)
            throw EScriptError("no question or file dialog waits for an answer");
        return *waits_.back();
    }

    void FreeClosedWindows() {
        // Deletes the objects that were passed to deleteLater. This is held back while anything
        // modal waits, because the code that opened it is still on the stack and may use those
        // objects after it returns.
        if (waits_.empty())
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void ExecDialog(QDialog& dialog) override {
        TWait wait;
        wait.dialog = &dialog;
        // The wait depends on visibility alone, so the dialog must be shown before this is called;
        // if it is not, no script line runs. Any way of closing it ends the wait.
        RunWhile(
            wait, [&] { return dialog.isVisible(); }, "the dialog " + DialogName(dialog));
    }
    QMessageBox::StandardButton MessageBox(const TBRXMessageBoxRequest& request) override {
        // The question is logged with the words that answer it before the script goes on, so the
        // log shows it ahead of the line that replies.
        session_.Write("question " + Quoted(request.title) + ": " +
                       session_.Relative(Quoted(request.text)) + " (" +
                       ButtonWords(request.buttons) + ")");
        TWait wait;
        wait.question = &request;
        RunWhile(
            wait, [&] { return !wait.answered; }, "a question");
        return wait.button;
    }
    std::optional<QString> OpenFile(const TBRXOpenFileRequest& request) override {
        std::string line = "file dialog " + Quoted(request.nameFilters.join(QStringLiteral(";;")));
        if (!request.fileName.isEmpty())
            line += " at " + session_.Relative(Quoted(request.fileName));
        session_.Write(line);
        TWait wait;
        wait.file = &request;
        RunWhile(
            wait, [&] { return !wait.answered; }, "a file dialog");
        return wait.chosen;
    }

protected:
    // Every dialog window that opens or closes is logged.
    bool eventFilter(QObject* object, QEvent* event) override {
        // The filter sits on the application and sees the events of every object, so the cheap
        // test of the type comes before the cast.
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide)
            return false;
        auto* dialog = qobject_cast<QDialog*>(object);
        // A dialog embedded in another widget is not a window of its own and is neither logged nor
        // a target.
        if (!dialog || !dialog->isWindow())
            return false;
        // Removes this dialog along with any that were deleted. A show then adds it at the end, so
        // the list holds each dialog once, in the order of showing; a hide leaves it out.
        std::erase_if(shown_, [&](const QPointer<QDialog>& d) { return !d || d == dialog; });
        if (type == QEvent::Show)
            shown_.emplace_back(dialog);
        session_.Write(std::string(type == QEvent::Show ? "dialog opened " : "dialog closed ") +
                       DialogName(*dialog));
        // False lets the event go on to the dialog; this filter only watches.
        return false;
    }

private:
    // Runs the script's lines while `waiting` holds. A line's error ends it: the error waits
    // in the session for the line that opened the first modal dialog to return.
    template <class F> void RunWhile(TWait& wait, F waiting, const std::string& what) {
        // Waits nest. A click may open a dialog whose ExecDialog runs the next line, that line may
        // raise a question, and the line after it answers. Each call adds its own wait and removes
        // it on return, so the last one is the innermost.
        waits_.push_back(&wait);
        // The error is tested along with the condition, so once a line has failed no further line
        // runs, and each enclosing wait ends in turn until the outermost line returns.
        while (waiting() && !session_.nestedError) {
            try {
                // A script that runs out counts as an error here, since nothing could close what
                // is open and the wait would never end.
                if (!session_.runNextLine || !session_.runNextLine())
                    throw EScriptError("the script ends while " + what + " is open");
            } catch (...) {
                // The exception is stored and not passed on, because it would have to cross the
                // plug-in and Qt code that opened the dialog. Since nothing leaves the loop by
                // throwing, the wait below is always removed.
                session_.nestedError = std::current_exception();
            }
        }
        waits_.pop_back();
    }

    THeadlessSession& session_;
    IBRXModalHandler* previous_ = nullptr;
    std::vector<TWait*> waits_;
    std::vector<QPointer<QDialog>> shown_;
};

THeadlessDialogs::THeadlessDialogs(THeadlessSession& session)
    : impl_(std::make_unique<TImpl>(session)) {}

// Defined here, where TImpl is complete, because the unique pointer needs the full type to delete
// it.
THeadlessDialogs::~THeadlessDialogs() = default;

bool THeadlessDialogs::Available() {
    // Widgets need a QApplication. The cast gives null both when there is no application object
    // and when it is only a core or GUI one.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

bool THeadlessDialogs::InModal() const {
    return impl_->InModal();
}

void THeadlessDialogs::AfterStep() {
    impl_->FreeClosedWindows();
}

namespace {

// Turns a session without dialogs into a script error, so callers get a reference they can use at
// once. Dialog commands pass here directly or through Act.
THeadlessDialogs::TImpl& Ui(THeadlessSession& session) {
    if (!session.Dialogs())
        throw EScriptError("this player shows no dialogs: it runs no Qt application");
    return session.Dialogs()->Impl();
}

// The card of `view` named by its title ("quoted") or by its place on screen, from 1.
TVEMOCardViewItem& CardOf(TVEMOCustomCardView& view, const TScriptWord& card) {
    TVEMOCardViewSubClass& sub = view.SubClass();
    // Quoting decides the meaning: "2" in quotes is a title and a bare 2 is the second card.
    // Titles are compared with the first column in display order, so the first of several equal
    // titles is taken.
    if (card.quoted) {
        for (size_t i = 0; i < sub.Count(); ++i)
            if (TVEMOCardViewItem* node = sub.DisplayNode(i); node->GetValue(0) == Name(card))
                return *node;
        throw EScriptError("no card is titled \"" + card.text + "\"");
    }
    int64_t number = 0;
    // The number is checked against the cards displayed now, before it is used as an index: with 4
    // cards, 4 gives index 3, and 0 and 5 are refused.
    if (!ScriptValues::Integer(card.text, number) || number < 1 ||
        number > static_cast<int64_t>(sub.Count()))
        throw EScriptError("no card " + card.text);
    return *sub.DisplayNode(static_cast<size_t>(number - 1));
}

TVEMOCustomCardView& CardViewOf(QDialog& target, const TScriptWord& name) {
    try {
        auto& view = TBRXDialogControls::Find<TVEMOCustomCardView>(target, Name(name));
        CheckUsable(view, name);
        return view;
    } catch (const EBRXError& e) {
        throw EScriptError(e.what());
    }
}

// Clicks the card, or its check box, where it is on screen.
void ClickCard(TVEMOCustomCardView& view, TVEMOCardViewItem& node, Qt::KeyboardModifiers modifiers,
               bool doubleClick, bool checkBox = false) {
    TVEMOCardViewSubClass& sub = view.SubClass();
    // This must come before the rectangle is read, since bringing the card into view can move it.
    sub.MakeVisible(&node);
    const QRect card = sub.NodeRect(&node);
    // The check box rectangle is relative to its card. For a card at (10, 40) and a box centred on
    // (8, 8) the click lands on (18, 48).
    const QPoint at =
        checkBox ? card.topLeft() + node.ViewInfo().CheckBoxRect().center() : card.center();
    MouseClick(*view.viewport(), at, modifiers, doubleClick);
}

// Runs `act` on the dialog the commands act on, logging the user's act first; the runtime's
// refusals become script errors.
template <class F> void Act(THeadlessSession& session, const TScriptArgs& args, F act) {
    // The target is found before the act is logged, so a line with no open dialog leaves no user
    // line. Errors inside `act`, such as an unknown control, come after the log line.
    QDialog& target = Ui(session).Target();
    session.WriteUser(args);
    try {
        act(target);
    } catch (const EScriptError&) {
        throw;
    } catch (const EBRXError& e) {
        throw EScriptError(e.what());
    }
}

void Scheduler(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(1, 1, "scheduler");
    // Called only for its check: without dialogs the line fails here, before it is logged or sent.
    Ui(session);
    if (!session.Core().IsCommandHandled(VEMO_MSG_CMD_SCHEDULER))
        throw EScriptError("no plug-in handles the scheduler command");
    session.WriteUser(args);
    // If the handler opens a modal dialog, this call does not return until the dialog closes; the
    // script lines that follow run inside it, from RunWhile.
    session.Core().Dispatcher().Send(VEMO_MSG_CMD_SCHEDULER);
}

void Click(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(2, 2, "click NAME");
    Act(session, args, [&](QDialog& d) { TBRXDialogControls::Click(d, Name(args[1])); });
}

void Check(THeadlessSession& session, const TScriptArgs& args) {
    constexpr const char* usage = "check NAME on|off | check CARDVIEW CARD on|off";
    args.Expect(3, 4, usage);
    // The state is the last word in both forms, so it is read and checked before the forms part.
    const TScriptWord& state = args[args.Count() - 1];
    if (!state.Is("on") && !state.Is("off"))
        TScriptArgs::Usage(usage);
    const bool on = state.Is("on");
    if (args.Count() == 3) {
        Act(session, args,
            [&](QDialog& d) { TBRXDialogControls::SetChecked(d, Name(args[1]), on); });
        return;
    }
    Act(session, args, [&](QDialog& d) {
        TVEMOCustomCardView& view = CardViewOf(d, args[1]);
        TVEMOCardViewItem& node = CardOf(view, args[2]);
        // Tested before the state is compared, so a disabled check box is an error even when it
        // already has the wanted state.
        if (!node.CheckEnabled())
            throw EScriptError("the check box of the card " + args[2].text + " is disabled");
        // A click toggles the box, so it is sent only when the state differs; asking for "on"
        // twice leaves the card checked.
        if (node.Checked() != on)
            ClickCard(view, node, Qt::NoModifier, false, true);
    });
}

void Choose(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 3, "choose NAME N|\"TEXT\"");
    Act(session, args, [&](QDialog& d) {
        QObject& control = TBRXDialogControls::Find(d, Name(args[1]));
        int index = -1;
        // A text is turned into an index here, for a combo box or a tab widget; other controls
        // leave it at -1 and give the error. Tab titles are compared without their mnemonic mark,
        // so "General" finds "&General".
        if (args[2].quoted) {
            if (auto* list = qobject_cast<QComboBox*>(&control))
                index = list->findText(Name(args[2]));
            else if (auto* pages = qobject_cast<QTabWidget*>(&control))
                for (int i = 0; i < pages->count() && index < 0; ++i)
                    if (QString(pages->tabText(i)).remove(u'&') == Name(args[2]))
                        index = i;
            if (index < 0)
                throw EScriptError("the control " + args[1].text + " has no item \"" +
                                   args[2].text + "\"");
        } else {
            // Scripts count from 1 and the controls from 0, so 3 is passed on as "2".
            index = static_cast<int>(args.Integer(2, 1, INT32_MAX, "an item number")) - 1;
        }
        TBRXDialogControls::SetValue(d, Name(args[1]), QString::number(index));
    });
}

void Set(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 4, "set NAME VALUE | set NAME DATE TIME");
    QString value = Name(args[2]);
    // A date and a time arrive as two words and are joined with a space into the single value that
    // SetValue takes.
    if (args.Count() == 4)
        value += u' ' + Name(args[3]);
    Act(session, args, [&](QDialog& d) { TBRXDialogControls::SetValue(d, Name(args[1]), value); });
}

void Key(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 3, "key NAME KEY");
    // Portable text keeps key names the same on every platform and in every language, as in
    // "Ctrl+S".
    const QKeySequence key = QKeySequence::fromString(Name(args[2]), QKeySequence::PortableText);
    // One key with its modifiers is allowed. A sequence such as "Ctrl+K, Ctrl+C" counts two and is
    // refused before any dialog is looked up.
    if (key.count() != 1 || key[0].key() == Qt::Key_unknown)
        throw EScriptError("not a key: \"" + args[2].text + "\"");
    Act(session, args, [&](QDialog& d) { TBRXDialogControls::PressKey(d, Name(args[1]), key[0]); });
}

void Select(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 64, "select CARDVIEW CARD [CARD ...]");
    Act(session, args, [&](QDialog& d) {
        TVEMOCustomCardView& view = CardViewOf(d, args[1]);
        // The first card gets a plain click and the others a click with Ctrl, as a user picks
        // several. Each card is looked up just before its click, so a wrong one fails after the
        // earlier cards were clicked.
        for (size_t i = 2; i < args.Count(); ++i)
            ClickCard(view, CardOf(view, args[i]), i == 2 ? Qt::NoModifier : Qt::ControlModifier,
                      false);
    });
}

void DoubleClick(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 3, "double-click CARDVIEW CARD");
    Act(session, args, [&](QDialog& d) {
        TVEMOCustomCardView& view = CardViewOf(d, args[1]);
        ClickCard(view, CardOf(view, args[2]), Qt::NoModifier, true);
    });
}

void Drop(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(3, 3, "drop NAME PATH");
    const fs::path file = session.Core().Library().Resolve(args[2].text);
    Act(session, args, [&](QDialog& d) {
        auto& control = TBRXDialogControls::Find<QWidget>(d, Name(args[1]));
        CheckUsable(control, args[1]);
        // The events hold only a pointer to this object, so it must outlive both of them.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file.string()))});
        const QPointF at = QRectF(control.rect()).center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &enter);
        // Qt delivers a drop only to a widget that accepted the drag before it. The same rule is
        // kept here, and a refusal becomes a script error instead of a drop.
        if (!enter.isAccepted())
            throw EScriptError("the control " + args[1].text + " takes no dropped files");
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&control, &drop);
    });
}

void Close(THeadlessSession& session, const TScriptArgs& args) {
    args.Expect(1, 1, "close");
    // Sends the dialog a close request, which it may refuse. If it is modal and does close, its
    // wait in ExecDialog ends after this line.
    Act(session, args, [](QDialog& d) { d.close(); });
}

void Answer(THeadlessSession& session, const TScriptArgs& args) {
    constexpr const char* usage = "answer yes|no|ok|cancel|close | answer file PATH";
    args.Expect(2, 3, usage);
    TWait& wait = Ui(session).Pending();
    if (wait.file) {
        if (args.Count() == 3 && args[1].Is("file")) {
            const fs::path file = session.Core().Library().Resolve(args[2].text);
            std::error_code error;
            // The error code keeps the test from throwing, so a path that cannot be examined is
            // reported just like a missing file.
            if (!fs::is_regular_file(file, error))
                throw EScriptError("no file " + args[2].text + " to choose");
            wait.chosen = QString::fromStdString(file.string());
        } else if (args.Count() != 2 || !args[1].Is("cancel")) {
            throw EScriptError("a file dialog is answered with file PATH or cancel");
        }
    } else {
        args.Expect(2, 2, usage);
        // For "close" the button is left at NoButton. Another word must be in the table and also
        // among the buttons this question offers: "cancel" is refused for a question with only yes
        // and no.
        if (!args[1].Is("close")) {
            const auto* b = std::find_if(std::begin(kButtons), std::end(kButtons),
                                         [&](const TButtonWord& b) { return args[1].Is(b.word); });
            if (b == std::end(kButtons) || !(wait.question->buttons & b->button))
                throw EScriptError("the question is answered with " +
                                   ButtonWords(wait.question->buttons) + " or close");
            wait.button = b->button;
        }
    }
    // Reached only with a valid answer, so a refused one is not logged. The flag comes last and
    // ends the wait once this line has returned to RunWhile.
    session.WriteUser(args);
    wait.answered = true;
}

// None of these is a setup command, so the plug-ins are loaded before the first of them runs.
constexpr THeadlessCommand kDialogCommands[] = {
    {"answer", false, Answer}, {"check", false, Check}, {"choose", false, Choose},
    {"click", false, Click},   {"close", false, Close}, {"double-click", false, DoubleClick},
    {"drop", false, Drop},     {"key", false, Key},     {"scheduler", false, Scheduler},
    {"select", false, Select}, {"set", false, Set},
};

} // namespace

// Asked after the main table has no match, so null here means that the word names no command at
// all.
const THeadlessCommand* FindHeadlessDialogCommand(std::string_view name) {
    const auto found =
        std::find_if(std::begin(kDialogCommands), std::end(kDialogCommands),
                     [name](const THeadlessCommand& command) { return command.name == name; });
    return found == std::end(kDialogCommands) ? nullptr : found;
}
