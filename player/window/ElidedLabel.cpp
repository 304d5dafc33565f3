// The eliding label.
#include "player/window/ElidedLabel.h"

#include "player/window/PlayerTexts.h"

#include <algorithm>

namespace {

constexpr int kPreferredChars = 60; // what a status-bar field asks room for at most

} // namespace

TVEMOElidedLabel::TVEMOElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TVEMOElidedLabel::SetFullText(const QString& text) {
    full_ = TVEMOPlayerTexts::Shortened(text, kMaxChars);
    setToolTip(full_);
    updateGeometry();
    Elide();
}

QSize TVEMOElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().averageCharWidth() * 4, QLabel::minimumSizeHint().height());
}

QSize TVEMOElidedLabel::sizeHint() const {
    // A few pixels over the advance: elision measures with the fractions the advance rounds.
    const int width = fontMetrics().horizontalAdvance(full_.left(kPreferredChars)) + 4;
    return QSize(std::max(width, minimumSizeHint().width()) + 2 * margin(),
                 QLabel::sizeHint().height());
}

void TVEMOElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TVEMOElidedLabel::Elide() {
    const int room = std::max(0, contentsRect().width());
    setText(fontMetrics().elidedText(full_, Qt::ElideRight, room));
}
