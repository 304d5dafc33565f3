// TBRXLocalizableForm: a dialog that takes its texts from its own localization section and
// re-reads them whenever the language changes.
#pragma once

#include "runtime/base/Localization.h"
#include "runtime/ui/UiApi.h"

#include <QDialog>
#include <QString>

// Texts are looked up by object name in the form's section:
// - "Caption": the window title;
// - a control's name: its caption (buttons and check boxes, labels, group boxes, pages of a
//   page control, commands and menus);
// - the name followed by ".Hint": its tool tip. A control that shows no text of its own and
//   has no label bound to it (an image button, an edit in a group box) also takes the hint as
//   its accessible name, so that a screen reader can name it;
// - the items of a drop-down list: keys "i[0]", "i[1]", ... of the section
//   "<form section>.<list name>".
// A key that is missing leaves the text the form was designed with. Objects without a name,
// layouts and Qt's own parts ("qt_...") are passed over.
class VEMO_RUNTIME_UI_API TBRXLocalizableForm : public QDialog, private ILanguageListener {
    Q_OBJECT

public:
    TBRXLocalizableForm(QString section, QWidget* parent);
    ~TBRXLocalizableForm() override;

    const QString& Section() const { return section_; }
    // The text of `key` in the form's section, or `def`.
    QString LangValue(const QString& key, const QString& def = {}) const;

protected:
    // Makes the form a dialog of fixed size, at least `designSize` and as large as its
    // content needs; it is fitted again after every localization and by FitToContents.
    void SetDesignSize(QSize designSize);
    // Fits a fixed-size form to its content after controls were shown or hidden.
    void FitToContents();
    // Applies the section's texts to the form and its controls, then runs LangChange. A form
    // calls it once its controls exist, at the end of its construction; every language change
    // calls it again.
    void Localize();
    // The form's own refresh after the texts are applied: the texts its code builds.
    virtual void LangChange() {}

private:
    void LanguageChanged() override;

    QString section_;
    QSize designSize_;
};
