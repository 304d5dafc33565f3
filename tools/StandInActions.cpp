// The stand-in action classes: the real hierarchy, rules and stored settings, no effect.
#include "StandInActions.h"

#include "core/SchedulerAction.h"
#include "runtime/base/XmlText.h"

#include <algorithm>

namespace {

// An action of class `C` that does nothing when it runs and describes itself as `text`.
template <const TSchedulerActionClass& C, const char* text>
class TStandInAction : public TSchedulerAction {
public:
    using TSchedulerAction::TSchedulerAction;
    // The class object is itself the template argument, so each instantiation answers with its own
    // class although they all share this one body.
    const TSchedulerActionClass& GetClass() const override { return C; }
    void Execute() override {}
    std::string ToString() const override { return text; }
};

// Only wraps the text: a quote inside it is not escaped, so the result is for reading and not for
// parsing back.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The start-playback action's settings, read with the real action's defaults.
template <const TSchedulerActionClass& C> class TStandInStartPlayback : public TSchedulerAction {
public:
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return C; }
    void Execute() override {}
    // Reads settings only and starts nothing. An absent attribute takes the default given in its
    // call, and those defaults match the field initializers below.
    void DataLoad(TBRXXMLNode node) override {
        const TBRXXMLAttributes attributes = node.Attributes();
        puid_ = attributes.GetValue("puid");
        // One attribute feeds two fields: the result of the call becomes the flag, and the number
        // comes back through returnAfter_, which has no other writer in this class.
        returnToPrevious_ = SchedulerPresentInteger(attributes, "returnToPrevious", returnAfter_);
        startFromBeginning_ = attributes.GetValueAsBoolean("startFromBeginning", false);
        fileName_ = attributes.GetValue("filename");
        continuePlayback_ = attributes.GetValueAsBoolean("continuePlayback", true);
        offset_ = attributes.GetValueAsFloat("offset", 0);
    }
    std::string ToString() const override {
        // A file name takes precedence over a playlist. When both are set, the playlist id, the
        // first-track flag and the return count are left out of the text, since this branch
        // returns before they are looked at.
        if (!fileName_.empty()) {
            std::string text = "play the file " + Quoted(fileName_);
            // An offset of zero or below is not mentioned, so the text then reads as playing the
            // file from its start.
            if (offset_ > 0)
                text += " from " + BRXText::FormatFloat(offset_) + " s";
            return text + (continuePlayback_ ? ", then return to what played" : ", then stop");
        }
        // Reached only without a file name, so an empty playlist id here means that there is
        // nothing to name.
        if (puid_.empty())
            return "start playback of nothing (no file or playlist is set)";
        std::string text = "play the playlist " + Quoted(puid_);
        if (startFromBeginning_)
            text += " from its first track";
        // With the id P, startFromBeginning set and a count of 2, the text is: play the playlist
        // "P" from its first track, 2 tracks, then return to what played. A count of 1 gives "1
        // track".
        if (returnToPrevious_)
            text += ", " + std::to_string(returnAfter_) +
                    (returnAfter_ == 1 ? " track" : " tracks") + ", then return to what played";
        return text;
    }

private:
    std::string puid_, fileName_;
    // An action that is created but never loaded has these values, and so describes itself as
    // start playback of nothing.
    bool returnToPrevious_ = false, startFromBeginning_ = false, continuePlayback_ = true;
    int32_t returnAfter_ = 0;
    float offset_ = 0;
};

// The volume action's settings, clamped as the real action's setters clamp them.
template <const TSchedulerActionClass& C> class TStandInChangeVolume : public TSchedulerAction {
public:
    using TSchedulerAction::TSchedulerAction;
    const TSchedulerActionClass& GetClass() const override { return C; }
    void Execute() override {}
    // Each value is brought into range here, once, so ToString can rely on volume_ lying in 0 to
    // 100 and on time_ not being negative.
    void DataLoad(TBRXXMLNode node) override {
        const TBRXXMLAttributes attributes = node.Attributes();
        // In the order they are written, which the attribute lookups are quickest for.
        const float volume = attributes.GetValueAsFloat("volume", 0);
        // 150 becomes 100 and -5 becomes 0. The test is written as "at least 0" so that a NaN
        // fails it and also becomes 0, where std::min alone could let it through.
        volume_ = volume >= 0 ? std::min(volume, 100.0f) : 0;
        // A negative time becomes 0, which ToString words as "at once".
        time_ = std::max(attributes.GetValueAsInteger("time", 0), 0);
        before_ = attributes.GetValueAsBoolean("before", false);
        const float initial = attributes.GetValueAsFloat("volumeInitial", -1);
        // -1 marks that no initial volume is set. Anything lower, or a NaN, falls back to that
        // mark; unlike the target volume, this one has no upper limit here, so 150 stays 150.
        volumeInitial_ = initial >= -1 ? initial : -1;
    }
    std::string ToString() const override {
        std::string text = "volume ";
        // Any negative value counts as not set, including one between -1 and 0, which DataLoad
        // lets through.
        if (volumeInitial_ >= 0)
            text += "from " + BRXText::FormatFloat(volumeInitial_) + " % ";
        text += "to " + BRXText::FormatFloat(volume_) + " %";
        // Without a duration before_ makes no difference, so it is not mentioned.
        if (time_ == 0)
            return text + " at once";
        text += " over " + std::to_string(time_) + " s";
        // With a time of 10 the text ends in "over 10 s", and with before_ set as well in "over 10
        // s, ending at the moment".
        return before_ ? text + ", ending at the moment" : text;
    }

private:
    float volume_ = 0, volumeInitial_ = -1;
    int32_t time_ = 0;
    bool before_ = false;
};

// A compatibility rule that refuses every class under Group and accepts the rest; the first
// argument is not used. RefuseGroup<kCustomPlayback> gives false for kStopPlayback, whose parent
// is kCustomPlayback, and true for kNextTrack, which hangs directly under kAbstractPlayback.
template <const TSchedulerActionClass& Group>
bool RefuseGroup(const TSchedulerActionClass&, const TSchedulerActionClass& other) {
    return !other.InheritsFrom(Group);
}

// The rule without exceptions, which kChangeVolume uses.
bool AcceptAll(const TSchedulerActionClass&, const TSchedulerActionClass&) {
    return true;
}

// The abstract group classes.
extern const TSchedulerActionClass kAbstractPlayback, kCustomPlayback, kCustomShutdown,
    kCustomRadioCapture;
// Groups have no factory and are not in the list that RegisterStandInActions registers; they serve
// as parents and hold the category and the rule.
constexpr TSchedulerActionClass kAbstractPlayback{.name = "TSchedulerAbstractPlaybackAction",
                                                  .parent = &TSchedulerAction::Class,
                                                  .category = "Playback"};
// The class is a template argument inside its own initializer. That works because a reference
// argument needs only the identity of the object, not its finished value.
constexpr TSchedulerActionClass kCustomPlayback{.name = "TSchedulerCustomPlaybackAction",
                                                .parent = &kAbstractPlayback,
                                                .compatibility = RefuseGroup<kCustomPlayback>};
constexpr TSchedulerActionClass kCustomShutdown{.name = "TSchedulerCustomShutdownAction",
                                                .parent = &TSchedulerAction::Class,
                                                .category = "Shutdown",
                                                .compatibility = RefuseGroup<kCustomShutdown>};
constexpr TSchedulerActionClass kCustomRadioCapture{.name = "TSchedulerCustomRadioCaptureAction",
                                                    .parent = &TSchedulerAction::Class,
                                                    .category = "RadioCapture",
                                                    .compatibility =
                                                        RefuseGroup<kCustomRadioCapture>};

// The texts of the actions without settings.
constexpr char kPauseText[] = "pause playback";
// Each text is a named array because a string literal cannot be a template argument.
constexpr char kResumeText[] = "resume playback";
constexpr char kStopText[] = "stop playback";
constexpr char kNextTrackText[] = "skip to the next track";
constexpr char kStartRadioCaptureText[] = "start radio capture";
constexpr char kStopRadioCaptureText[] = "stop radio capture";
constexpr char kHibernateText[] = "hibernate the computer";
constexpr char kShutdownText[] = "shut the computer down";
constexpr char kSleepText[] = "put the computer to sleep";
constexpr char kCloseAppText[] = "close the player";

// The concrete stand-ins: name, parent, a factory of a do-nothing action of the class.
extern const TSchedulerActionClass kPausePlayback, kResumePlayback, kStartPlayback, kStopPlayback,
    kNextTrack, kStartRadioCapture, kStopRadioCapture, kHibernate, kShutdown, kSleep, kCloseApp,
    kChangeVolume;
constexpr TSchedulerActionClass kPausePlayback{
    "TSchedulerPausePlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kPausePlayback, kPauseText>>};
constexpr TSchedulerActionClass kResumePlayback{
    "TSchedulerResumePlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kResumePlayback, kResumeText>>};
constexpr TSchedulerActionClass kStartPlayback{
    "TSchedulerStartPlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInStartPlayback<kStartPlayback>>};
constexpr TSchedulerActionClass kStopPlayback{
    "TSchedulerStopPlaybackAction", &kCustomPlayback,
    CreateSchedulerAction<TStandInAction<kStopPlayback, kStopText>>};
// Skipping a track sits beside kCustomPlayback and not under it, so the rule of that group does
// not refuse it.
constexpr TSchedulerActionClass kNextTrack{
    "TSchedulerNextTrackAction", &kAbstractPlayback,
    CreateSchedulerAction<TStandInAction<kNextTrack, kNextTrackText>>};
constexpr TSchedulerActionClass kStartRadioCapture{
    "TSchedulerStartRadioCaptureAction", &kCustomRadioCapture,
    CreateSchedulerAction<TStandInAction<kStartRadioCapture, kStartRadioCaptureText>>};
constexpr TSchedulerActionClass kStopRadioCapture{
    "TSchedulerStopRadioCaptureAction", &kCustomRadioCapture,
    CreateSchedulerAction<TStandInAction<kStopRadioCapture, kStopRadioCaptureText>>};
constexpr TSchedulerActionClass kHibernate{
    "TSchedulerHibernateAction", &kCustomShutdown,
    CreateSchedulerAction<TStandInAction<kHibernate, kHibernateText>>};
constexpr TSchedulerActionClass kShutdown{
    "TSchedulerShutdownAction", &kCustomShutdown,
    CreateSchedulerAction<TStandInAction<kShutdown, kShutdownText>>};
constexpr TSchedulerActionClass kSleep{"TSchedulerSleepAction", &kCustomShutdown,
                                       CreateSchedulerAction<TStandInAction<kSleep, kSleepText>>};
// Its parent is the root class, so none of the RefuseGroup rules above matches it.
constexpr TSchedulerActionClass kCloseApp{
    "TSchedulerCloseAppAction", &TSchedulerAction::Class,
    CreateSchedulerAction<TStandInAction<kCloseApp, kCloseAppText>>};
// With no group between it and the root class, it states its category and its rule itself.
constexpr TSchedulerActionClass kChangeVolume{
    "TSchedulerChangeVolumeAction", &TSchedulerAction::Class,
    CreateSchedulerAction<TStandInChangeVolume<kChangeVolume>>, "Volume", AcceptAll};

} // namespace

// The list order is the registration order. The class objects have static storage, so their
// addresses stay valid for as long as the program runs.
void RegisterStandInActions() {
    for (const TSchedulerActionClass* actionClass :
         {&kPausePlayback, &kResumePlayback, &kStartPlayback, &kStopPlayback, &kNextTrack,
          &kStartRadioCapture, &kStopRadioCapture, &kHibernate, &kShutdown, &kSleep, &kCloseApp,
          &kChangeVolume})
        TSchedulerActionRepository::Register(*actionClass);
}
