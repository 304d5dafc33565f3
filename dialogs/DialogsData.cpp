// The dialogs' shared images and the view-switch question.
#include "dialogs/DialogsData.h"

#include "runtime/base/Exceptions.h"
#include "runtime/base/Localization.h"
#include "runtime/ui/ModalDialogs.h"
#include "runtime/ui/PaletteIcon.h"

namespace {

// Holds the icons the dialogs share and asks the view-switch question. The constructor loads every
// icon and registers the object in this pointer, which does not own it; the destructor clears it.
// The free functions go through the pointer, so they work before, during and after the object's
// life.
TdmSchedulerDialogsData* g_instance = nullptr;

QIcon Load(const char* name) {
    return TBRXPaletteIcon::FromSvg(
        QStringLiteral(":/vemo/dialogs/%1.svg").arg(QLatin1String(name)));
}

} // namespace

// The order of the names must follow the enumerators, whose values index the arrays: Delete is 1,
// so "delete" comes second.
TdmSchedulerDialogsData::TdmSchedulerDialogsData()
    : images_{Load("add"), Load("delete"), Load("edit")}, glyphs_{Load("clock"), Load("plus"),
                                                                  Load("minus")} {
    // When this throws, the destructor does not run for the rejected object, so the pointer stays
    // on the first instance.
    if (g_instance)
        throw EInvalidOperation("The dialogs' data module exists already");
    g_instance = this;
}

TdmSchedulerDialogsData::~TdmSchedulerDialogsData() {
    g_instance = nullptr;
}

TdmSchedulerDialogsData* TdmSchedulerDialogsData::Instance() {
    return g_instance;
}

const QIcon& TdmSchedulerDialogsData::Image(TSchedulerImage image) const {
    return images_[static_cast<size_t>(image)];
}

const QIcon& TdmSchedulerDialogsData::ButtonGlyph(TSchedulerGlyph glyph) const {
    return glyphs_[static_cast<size_t>(glyph)];
}

// Returns a copy, which shares the image data and stays valid after the instance is gone.
QIcon SchedulerImage(TSchedulerImage image) {
    return g_instance ? g_instance->Image(image) : QIcon();
}

QIcon SchedulerGlyph(TSchedulerGlyph glyph) {
    return g_instance ? g_instance->ButtonGlyph(glyph) : QIcon();
}

bool ConfirmChangeMode(QWidget* owner) {
    const QString text = QString::fromStdString(LangGet("Scheduler", "ChangeModeConfirmation"));
    return BRXMessageBox(owner, text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                         QMessageBox::No) == QMessageBox::Yes;
}
