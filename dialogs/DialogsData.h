// TdmSchedulerDialogsData, the images the editing dialogs share, and ConfirmChangeMode, the
// question asked before the view is switched.
#pragma once

#include <QIcon>

#include <array>

class QWidget;

// ilImages100: the images of the action buttons, menus and list.
enum class TSchedulerImage { Add = 0, Delete = 1, Edit = 2 };
// ilButtonGlyphs: the images of the date-time field's buttons.
enum class TSchedulerGlyph { Clock = 0, Plus = 1, Minus = 2 };

// One instance, from the plug-in's start-up to its shut-down. Each image is one vector icon
// drawn in the palette's button-text colour, so a single icon serves every screen scale
// (16 px images and 12 px glyphs at 100 %, 24/16 at 150 %, 32/24 at 200 %) and both light and
// dark palettes.
class TdmSchedulerDialogsData {
public:
    static constexpr int kImageSize = 16;
    static constexpr int kGlyphSize = 12;

    // Becomes the instance; there is at most one at a time.
    TdmSchedulerDialogsData();
    ~TdmSchedulerDialogsData();
    TdmSchedulerDialogsData(const TdmSchedulerDialogsData&) = delete;
    TdmSchedulerDialogsData& operator=(const TdmSchedulerDialogsData&) = delete;

    // The instance, or null before start-up and after shut-down.
    static TdmSchedulerDialogsData* Instance();

    const QIcon& Image(TSchedulerImage image) const;
    const QIcon& ButtonGlyph(TSchedulerGlyph glyph) const;

private:
    std::array<QIcon, 3> images_;
    std::array<QIcon, 3> glyphs_;
};

// The image from the instance; an empty icon when there is none, so that a dialog opened
// without it shows its buttons without images rather than failing.
QIcon SchedulerImage(TSchedulerImage image);
QIcon SchedulerGlyph(TSchedulerGlyph glyph);

// Asks, in a message box owned by `owner` and titled with its caption, the question of
// ("Scheduler", "ChangeModeConfirmation") with Yes and No, No being the default; true only
// for Yes.
bool ConfirmChangeMode(QWidget* owner);
