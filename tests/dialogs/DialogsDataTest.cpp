// The shared images and the view-switch question.
#include "DialogsFixture.h"

#include <QApplication>

namespace {

using namespace dialogstest;

class DialogsDataTest : public TDialogsTest {};

// How many pixels of the icon at `size` device pixels are painted at all.
int PaintedPixels(const QIcon& icon, int size) {
    // A device pixel ratio of 1.0 keeps the pixmap in the requested pixels whatever the screen's
    // scaling. A null icon gives an empty image, so the loops do not run and the count is 0.
    const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

} // namespace

TEST_F(DialogsDataTest, EveryImageIsInTheResourcesAtEveryScale) {
    // More painted pixels than the edge is long are required, for example at least 17 of the 256
    // at size 16, so a blank or nearly blank picture fails as well as a missing one.
    for (TSchedulerImage image :
         {TSchedulerImage::Add, TSchedulerImage::Delete, TSchedulerImage::Edit})
        for (int size : {16, 24, 32})
            EXPECT_GT(PaintedPixels(SchedulerImage(image), size), size) << size;
    for (TSchedulerGlyph glyph :
         {TSchedulerGlyph::Clock, TSchedulerGlyph::Plus, TSchedulerGlyph::Minus})
        for (int size : {12, 16, 24})
            EXPECT_GT(PaintedPixels(SchedulerGlyph(glyph), size), size) << size;
    // The fixture's host already holds a data module, and only one may exist at a time.
    EXPECT_THROW(TdmSchedulerDialogsData second, EInvalidOperation);
    host_->data.reset();
    EXPECT_TRUE(SchedulerImage(TSchedulerImage::Add).isNull()); // no module, no image
}

TEST_F(DialogsDataTest, ChangingTheModeNeedsAYes) {
    QDialog owner;
    owner.setWindowTitle("Scheduler");
    // NoButton is the answer of a box closed without a choice; it has to count as a refusal, just
    // like No.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::No, QMessageBox::NoButton}) {
        // One step is queued per pass and used up by the ConfirmChangeMode call below, so the
        // captured answer is still alive when the step runs.
        script_->OnMessageBox([&](const TBRXMessageBoxRequest& box) {
            EXPECT_EQ(box.owner, &owner);
            EXPECT_EQ(box.title, "Scheduler");
            EXPECT_EQ(box.text.toStdString(),
                      "Switching the view deletes all tasks. Do you want to continue?");
            EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
            // No is the default, so pressing Enter by habit does not delete the tasks.
            EXPECT_EQ(box.defaultButton, QMessageBox::No);
            return answer;
        });
        EXPECT_EQ(ConfirmChangeMode(&owner), answer == QMessageBox::Yes);
    }
}
