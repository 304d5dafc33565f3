// TVEMOElidedLabel: a one-line label that shows as much of its text as fits, ending in "…",
// and the whole of it (up to a bound) as its tool tip.
#pragma once

#include <QLabel>

// The text is cut to kMaxChars when set, so that laying it out costs the same for a text of
// megabytes as for a short one. The label asks for no more width than a short text needs:
// the status bar shares its room instead of growing with the text.
class TVEMOElidedLabel : public QLabel {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 500;

    explicit TVEMOElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Elide();

    QString full_;
};
