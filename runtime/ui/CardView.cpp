// The card view's cards, their layout and painting, and the widget's mouse and keyboard.
#include "CardView.h"

#include "CardViewAccessible_p.h"
#include "runtime/base/Exceptions.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>

namespace {

// Runs an event handler of the view's user; what it throws is reported and dropped.
template <class F> bool Guarded(const char* where, F&& call) {
    // The result tells whether the handler ran to its end. DeleteSelected relies on this: a
    // handler that throws counts as a refusal there, not as consent.
    try {
        call();
        return true;
    } catch (...) {
        ReportUnhandledException(where);
        return false;
    }
}

// The lines of a plain text; "\r\n", "\n" and "\r" each end one.
template <class F> void ForEachLine(const QString& text, F&& visit) {
    // The visitor gets the lines without their terminators and returns false to stop early.
    // "a\n\nb" gives three lines, the middle one empty, while "a\n" gives just one.
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        if (!visit(QStringView(text).mid(start, i - start)))
            return;
        // Skips the second half of "\r\n"; without this, "a\r\nb" would show an empty line between
        // its two lines.
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line needs no terminator. An empty text, or one that ends with a terminator, has
    // nothing left here and adds no empty line.
    if (start < size)
        visit(QStringView(text).mid(start));
}

} // namespace

// --- TVEMOCardViewSubClassNodeViewInfo -----------------------------------------------------

TVEMOCardViewSubClassNodeViewInfo::TVEMOCardViewSubClassNodeViewInfo(
    TVEMOCardViewSubClass& subClass, TVEMOCardViewItem& node)
    : subClass_(subClass), node_(node) {}

TVEMOCardViewSubClassNodeViewInfo::~TVEMOCardViewSubClassNodeViewInfo() = default;

// The rectangles are kept until the size or the layout generation differs from the last
// calculation. Scrolling does not touch them, since they are relative to the card's own corner.
// Answers true when they were calculated anew.
bool TVEMOCardViewSubClassNodeViewInfo::Calculate(QSize size) {
    const uint64_t generation = subClass_.LayoutGeneration();
    if (calculatedGeneration_ == generation && calculatedSize_ == size)
        return false;
    DoCalculate(QRect(QPoint(0, 0), size), subClass_.ScaleValue(TVEMOCardViewSubClass::kIndent));
    // The size and generation are noted after the calculation, so that one ended by an exception
    // does not pass for current and the next call tries again.
    calculatedSize_ = size;
    calculatedGeneration_ = generation;
    subClass_.NoteNodeLaidOut();
    return true;
}

// Needs a Calculate before it and a canvas whose origin is the card's top left corner; Paint sees
// to both.
void TVEMOCardViewSubClassNodeViewInfo::Draw(QPainter& canvas) {
    DoDrawContent(canvas);
}

// The check box sits at the right end of the title row and narrows the text below it as well. With
// a width of 300, an indent of 6 and a box of 16, the content ends at 293, the box covers 278 to
// 293, and the text ends at 271, six pixels before the box.
void TVEMOCardViewSubClassNodeViewInfo::DoCalculate(QRect bounds, int indent) {
    QRect content = bounds.adjusted(indent, indent, -indent, -indent);
    if (subClass_.CheckBoxes()) {
        const int box = subClass_.ScaleValue(TVEMOCardViewSubClass::kCheckBoxSize);
        const int row = subClass_.CardFontHeight();
        checkBoxRect_ = QRect(content.right() - box + 1, content.top() + (row - box) / 2, box, box);
        content.setRight(checkBoxRect_.left() - indent - 1);
    } else {
        checkBoxRect_ = QRect();
    }
    CalculateTextLines(content, indent);
}

// The title takes one row and the first text two rows under it, while the second text is placed
// from the bottom edge and so moves with the card height. With rows of 16, an indent of 6 and an
// area from 6 to 93, the title covers 6 to 21, the first text 28 to 59 and the second 78 to 93.
void TVEMOCardViewSubClassNodeViewInfo::CalculateTextLines(QRect area, int indent) {
    const int h = subClass_.CardFontHeight();
    titleRect_ = QRect(area.left(), area.top(), area.width(), h);
    area.setTop(titleRect_.bottom() + 1 + indent);
    textLayouts_[0].rect = QRect(area.left(), area.top(), area.width(), 2 * h);
    textLayouts_[1].rect = QRect(area.left(), area.bottom() - h + 1, area.width(), h);
}

// The background has to come first: it fills the whole card and would cover anything drawn before
// it.
void TVEMOCardViewSubClassNodeViewInfo::DoDrawContent(QPainter& canvas) {
    DrawBackground(canvas, QRect(QPoint(0, 0), calculatedSize_));
    DrawNodeContent(canvas);
}

void TVEMOCardViewSubClassNodeViewInfo::DrawBackground(QPainter& canvas, const QRect& bounds) {
    const TBRXStyleContent& style = subClass_.Style();
    canvas.fillRect(bounds, style.ContentColor(node_.Selected()));
    canvas.setPen(style.BorderColor(node_.Selected()));
    canvas.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel past the right and bottom of the rectangle given, so
    // the rectangle is made that much smaller to keep the frame inside the card.
    canvas.drawRect(bounds.adjusted(0, 0, -1, -1));
}

// Value 0 is the title, and values 1 and 2 go to the two text areas. One row height serves both
// fonts, because PrepareFonts takes the larger of their heights.
void TVEMOCardViewSubClassNodeViewInfo::DrawNodeContent(QPainter& canvas) {
    const int row = subClass_.CardFontHeight();
    canvas.setPen(subClass_.StyleGetNodeTextColor(&node_));
    canvas.setFont(subClass_.CardTitleFont());
    DrawText(canvas, titleRect_, Qt::AlignVCenter, node_.GetValue(0), row);
    canvas.setFont(subClass_.CardFont());
    for (int i = 0; i < 2; ++i)
        DrawText(canvas, textLayouts_[i].rect, textLayouts_[i].verticalAlignment,
                 node_.GetValue(i + 1), row);

    TVEMOCustomCardView& view = subClass_.View();
    if (subClass_.CheckBoxes())
        DrawCheckBox(canvas, node_.CheckEnabled() && view.isEnabled());
    // The frame comes last so that it lies over the card's border. Its colour follows the keyboard
    // focus of the view, not the selection of the card.
    if (node_.Focused()) {
        const int width = std::max(1, subClass_.ScaleValue(2));
        QPen pen(subClass_.Style().BorderColor(view.hasFocus()), width);
        pen.setJoinStyle(Qt::MiterJoin);
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
        // A pen is centred on the line it draws, so the rectangle moves in by half the pen width.
        // With a width of 2 the inset is 1, and the stroke covers exactly the outer two pixels of
        // the card.
        const double inset = width / 2.0;
        canvas.drawRect(QRectF(QPointF(inset, inset), QSizeF(calculatedSize_))
                            .adjusted(0, 0, -2 * inset, -2 * inset));
    }
}

void TVEMOCardViewSubClassNodeViewInfo::DrawCheckBox(QPainter& canvas, bool enabled) const {
    // Drawn here rather than by the widget style, so that the box stands out on the cards'
    // own background in light and dark palettes alike.
    const TBRXStyleContent& style = subClass_.Style();
    // Half a pixel inward puts a one-pixel line on pixel centres, which keeps it sharp under
    // antialiasing.
    const QRectF box = QRectF(checkBoxRect_).adjusted(0.5, 0.5, -0.5, -0.5);
    // Antialiasing, pen and brush are changed below. The restore at the end keeps them from
    // affecting what is drawn next, such as the focus frame.
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setPen(QPen(style.CheckFrameColor(enabled), std::max(1, subClass_.ScaleValue(1))));
    canvas.setBrush(style.ContentColor(false));
    const qreal radius = box.width() / 6;
    canvas.drawRoundedRect(box, radius, radius);
    // The tick's three points are fractions of the box, so that it scales along with it. In a box
    // 100 wide they lie at 22, 43 and 80 from the left.
    if (node_.Checked()) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.74);
        tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.28);
        QPen pen(style.ContentTextColor(enabled), std::max(1.5, box.width() * 0.15));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        canvas.strokePath(tick, pen);
    }
    canvas.restore();
}

// Draws as many whole lines as fit and drops the rest; lines too wide end in an ellipsis. The
// caller sets pen and font first. In a rectangle 32 high with rows of 16, a text of three lines
// shows its first two, and a single line aligned to the bottom starts 16 down.
void TVEMOCardViewSubClassNodeViewInfo::DrawText(QPainter& canvas, const QRect& rect,
                                                 Qt::Alignment verticalAlignment,
                                                 const QString& text, int rowHeight) const {
    if (text.isEmpty() || rect.width() <= 0 || rowHeight <= 0)
        return;
    const int rows = std::max(1, rect.height() / rowHeight);
    int lines = 0;
    // The lines are counted before any is drawn, since centred and bottom-aligned text needs their
    // number to find its first row. Counting stops at the number of rows that fit.
    ForEachLine(text, [&](QStringView) { return ++lines < rows; });
    lines = std::min(lines, rows);
    int y = rect.top();
    if (verticalAlignment & Qt::AlignVCenter)
        y += (rect.height() - lines * rowHeight) / 2;
    else if (verticalAlignment & Qt::AlignBottom)
        y += rect.height() - lines * rowHeight;
    const QFontMetrics metrics = canvas.fontMetrics();
    int drawn = 0;
    ForEachLine(text, [&](QStringView line) {
        const QString shown = metrics.elidedText(line.toString(), Qt::ElideRight, rect.width());
        canvas.drawText(QRect(rect.left(), y, rect.width(), rowHeight),
                        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += rowHeight;
        return ++drawn < lines;
    });
}

// --- TVEMOCardViewItem ----------------------------------------------------------------------

TVEMOCardViewItem::TVEMOCardViewItem(TVEMOCardViewSubClass& owner) : owner_(owner) {}

// The accessible interface registered for this card must not outlive it. An id of 0 means there is
// none.
TVEMOCardViewItem::~TVEMOCardViewItem() {
    if (accessibleId_ != 0)
        QAccessible::deleteAccessibleInterface(accessibleId_);
}

// An index that was never set reads as an empty text, so the painting code can ask for all three
// values of a card that has fewer.
QString TVEMOCardViewItem::GetValue(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= values_.size())
        return {};
    return values_[static_cast<size_t>(index)];
}

// The list grows as needed: setting value 2 on a new card leaves 0 and 1 empty. The card is only
// repainted, so a grouping that depends on its values takes effect at the next layout.
void TVEMOCardViewItem::SetValue(int index, const QString& text) {
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= values_.size())
        values_.resize(static_cast<size_t>(index) + 1);
    values_[static_cast<size_t>(index)] = text;
    owner_.UpdateNode(this);
}

// Accessibility clients hear of the change, but OnNodeChecked is not raised here; that happens in
// ToggleChecked, which serves the mouse and the keyboard.
void TVEMOCardViewItem::SetChecked(bool checked) {
    if (checked_ == checked)
        return;
    checked_ = checked;
    owner_.UpdateNode(this);
    CardViewAccessibleCheckedChanged(owner_.View(), *this);
}

// Disabling stops ToggleChecked, while SetChecked still changes the state of a disabled card.
void TVEMOCardViewItem::SetCheckEnabled(bool enabled) {
    if (checkEnabled_ == enabled)
        return;
    checkEnabled_ = enabled;
    owner_.UpdateNode(this);
}

// The focus is a single pointer in the owner rather than a flag on the card, so two cards can
// never both have it.
bool TVEMOCardViewItem::Focused() const {
    return owner_.FocusedNode() == this;
}

// Created at first use through the owner's factory, then kept for the life of the card.
TVEMOCardViewSubClassNodeViewInfo& TVEMOCardViewItem::ViewInfo() {
    if (!viewInfo_)
        viewInfo_ = owner_.CreateNodeViewInfo(*this);
    return *viewInfo_;
}

// --- TVEMOCardViewSubClass: cards -----------------------------------------------------------

TVEMOCardViewSubClass::TVEMOCardViewSubClass(TVEMOCustomCardView& view,
                                             std::unique_ptr<TBRXStyleContent> style)
    : view_(view), style_(std::move(style)) {
    // A null style stands for the default one. The target DPI has to be set before PrepareFonts,
    // which scales the fonts by it.
    if (!style_)
        style_ = std::make_unique<TBRXStyleContent>();
    targetDpi_ = std::max(1, view_.logicalDpiY());
    style_->SetTargetDPI(targetDpi_);
    style_->Initialize(view_.palette());
    PrepareFonts();
}

TVEMOCardViewSubClass::~TVEMOCardViewSubClass() = default;

// Updates nest, and only the last EndUpdate does the postponed work; a call without an open update
// does nothing. The layout comes first, because scrolling to a card needs its new position and the
// event handlers should find the cards in place.
void TVEMOCardViewSubClass::EndUpdate() {
    if (updateCount_ == 0 || --updateCount_ > 0)
        return;
    if (relayoutPending_)
        DoRelayout();
    if (TVEMOCardViewItem* node = makeVisiblePending_) {
        // Each pending mark is cleared before its work runs, so that a handler which starts
        // another update can set it again without losing it.
        makeVisiblePending_ = nullptr;
        MakeVisible(node);
    }
    if (focusChangedPending_) {
        focusChangedPending_ = false;
        NotifyFocusChanged();
    }
    if (selectionChangedPending_) {
        selectionChangedPending_ = false;
        NotifySelectionChanged();
    }
}

void TVEMOCardViewSubClass::SetCheckBoxes(bool on) {
    if (checkBoxes_ == on)
        return;
    checkBoxes_ = on;
    // The check box moves the texts within a card of unchanged size, which Calculate could not
    // notice without a new generation. The cards themselves stay where they are, so no new layout
    // is needed.
    ++generation_;
    Invalidate();
}

// The height, unscaled and at least 1, applies while SetCardSize has given none. A new generation
// is not needed, since Calculate compares the size itself.
void TVEMOCardViewSubClass::SetCardHeight(int height) {
    height = std::max(1, height);
    if (cardHeight_ == height)
        return;
    cardHeight_ = height;
    Relayout();
}

// Negative sides become 0, and 0 means automatic: the width then fills the viewport and the height
// comes from SetCardHeight.
void TVEMOCardViewSubClass::SetCardSize(QSize size) {
    size = size.expandedTo(QSize(0, 0));
    if (cardSize_ == size)
        return;
    cardSize_ = size;
    Relayout();
}

// An empty function turns grouping off. Functions cannot be compared, so setting one lays the
// cards out again even if it is the same.
void TVEMOCardViewSubClass::SetGrouping(TGroupOf groupOf) {
    groupOf_ = std::move(groupOf);
    Relayout();
}

// The index here is the place in the list, which Sort changes; DisplayNode takes the place on
// screen, which differs from it once cards are grouped.
TVEMOCardViewItem* TVEMOCardViewSubClass::Node(size_t index) const {
    return index < nodes_.size() ? nodes_[index].get() : nullptr;
}

TVEMOCardViewItem* TVEMOCardViewSubClass::DisplayNode(size_t index) const {
    return index < display_.size() ? display_[index] : nullptr;
}

// The view owns the card, and the pointer stays valid until the card is deleted, even as the list
// grows. Outside an update each call lays out the whole list, so many cards are better added
// within one.
TVEMOCardViewItem* TVEMOCardViewSubClass::AddNode(void* data) {
    std::unique_ptr<TVEMOCardViewItem> node = GetNodeClass();
    // The data is set before the layout runs, because the grouping function may read it.
    node->data_ = data;
    node->index_ = nodes_.size();
    nodes_.push_back(std::move(node));
    Relayout();
    return nodes_.back().get();
}

void TVEMOCardViewSubClass::DeleteNode(TVEMOCardViewItem* node) {
    if (!node || &node->owner_ != this)
        return;
    // The screen order loses the card at once, so that it never holds a freed card, also
    // while the layout waits for the end of an update.
    const size_t at = node->displayIndex_;
    // A card added during the current update has no place on screen yet, and its index may point
    // at another card, so the entry itself is compared.
    const bool shown = at < display_.size() && display_[at] == node;
    if (shown) {
        display_.erase(display_.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < display_.size(); ++i)
            display_[i]->displayIndex_ = i;
    }
    if (node == focused_) {
        TVEMOCardViewItem* next = nullptr;
        // After the erase, the old position holds the card that followed. If the last of five
        // cards goes, position 4 is out of range and the minimum picks 3, the new last card.
        if (shown && !display_.empty())
            next = display_[std::min(at, display_.size() - 1)];
        SetFocusedNode(next, false);
    }
    // This must come before the erase, which frees the card: it still reads the card's selection
    // and clears the remaining pointers to it.
    ForgetNode(node);
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(node->index_));
    Renumber();
    Relayout();
}

void TVEMOCardViewSubClass::DeleteAllNodes() {
    if (nodes_.empty())
        return;
    // The focus goes while the cards still exist, since SetFocusedNode repaints the card that
    // loses it.
    SetFocusedNode(nullptr, false);
    anchor_ = nullptr;
    makeVisiblePending_ = nullptr;
    if (selectedCount_ > 0) {
        selectedCount_ = 0;
        NotifySelectionChanged();
    }
    display_.clear(); // no dangling pointers while the cards go
    nodes_.clear();
    Relayout();
}

// Searches in list order, so the first of several cards with the same data wins. Null finds a card
// added with null data, whereas FocusNodeByData takes null to mean no card.
TVEMOCardViewItem* TVEMOCardViewSubClass::FindNodeByData(const void* data) const {
    for (const auto& node : nodes_)
        if (node->data_ == data)
            return node.get();
    return nullptr;
}

// The comparison answers below 0 when its first card goes first; equal cards keep their order. The
// list itself is reordered once, so a card added later goes to the end until the next Sort.
void TVEMOCardViewSubClass::Sort(const TCompare& compare) {
    if (!compare)
        return;
    std::stable_sort(nodes_.begin(), nodes_.end(),
                     [&](const auto& a, const auto& b) { return compare(*a, *b) < 0; });
    Renumber();
    Relayout();
}

// These are the groups of the last layout; changes made within an update show up after it ends.
std::vector<QString> TVEMOCardViewSubClass::GroupTitles() const {
    std::vector<QString> titles;
    titles.reserve(groups_.size());
    for (const TGroup& group : groups_)
        titles.push_back(group.title);
    return titles;
}

// The card's own selected flag stays set, as the caller is about to free the card; only the count
// and the pointers to it are put right.
void TVEMOCardViewSubClass::ForgetNode(TVEMOCardViewItem* node) {
    if (focused_ == node)
        SetFocusedNode(nullptr, false);
    if (anchor_ == node)
        anchor_ = nullptr;
    if (makeVisiblePending_ == node)
        makeVisiblePending_ = nullptr;
    if (node->selected_) {
        --selectedCount_;
        NotifySelectionChanged();
    }
}

void TVEMOCardViewSubClass::Renumber() {
    for (size_t i = 0; i < nodes_.size(); ++i)
        nodes_[i]->index_ = i;
}

// --- focus and selection --------------------------------------------------------------------

void TVEMOCardViewSubClass::SetFocusedNode(TVEMOCardViewItem* node, bool makeVisible) {
    // Null takes the focus away, and a card of another view is ignored.
    if (node && &node->owner_ != this)
        return;
    if (node != focused_) {
        // Both cards are repainted, the old one to lose its frame and the new one to gain it.
        // UpdateNode accepts null, so either may be missing.
        UpdateNode(focused_);
        focused_ = node;
        UpdateNode(focused_);
        NotifyFocusChanged();
    }
    // This applies also when the card already had the focus. During an update its position may be
    // out of date, so the scrolling waits for EndUpdate.
    if (makeVisible && node) {
        if (IsUpdating())
            makeVisiblePending_ = node;
        else
            MakeVisible(node);
    }
}

// Data that no card has clears the focus but leaves the anchor alone. When a card is found, it
// becomes the anchor from which a later Shift selection extends.
bool TVEMOCardViewSubClass::FocusNodeByData(const void* data, bool makeVisible) {
    TVEMOCardViewItem* node = data ? FindNodeByData(data) : nullptr;
    SetFocusedNode(node, makeVisible);
    if (node)
        anchor_ = node;
    return node != nullptr;
}

// The count changes together with the flag, so that the two agree. Outside an update each card
// changed raises its own notification; within one, they merge into a single notification at the
// end.
void TVEMOCardViewSubClass::SetSelected(TVEMOCardViewItem* node, bool selected) {
    if (!node || &node->owner_ != this || node->selected_ == selected)
        return;
    node->selected_ = selected;
    selectedCount_ += selected ? 1 : -1;
    UpdateNode(node);
    NotifySelectionChanged();
}

// A card that is already selected stays so without being cleared in between. Null clears the whole
// selection.
void TVEMOCardViewSubClass::SelectOnly(TVEMOCardViewItem* node) {
    for (const auto& other : nodes_)
        if (other.get() != node)
            SetSelected(other.get(), false);
    SetSelected(node, true);
}

void TVEMOCardViewSubClass::SelectAll() {
    for (const auto& node : nodes_)
        SetSelected(node.get(), true);
}

void TVEMOCardViewSubClass::ClearSelection() {
    if (selectedCount_ == 0)
        return;
    for (const auto& node : nodes_)
        SetSelected(node.get(), false);
}

// The range follows the order on screen, in either direction, and everything outside it is
// deselected: from position 5 to 2 selects 2, 3, 4 and 5. Without a start, only the end card is
// selected.
void TVEMOCardViewSubClass::SelectRange(TVEMOCardViewItem* from, TVEMOCardViewItem* to) {
    if (!from)
        from = to;
    if (!to)
        return;
    const auto [low, high] = std::minmax(from->displayIndex_, to->displayIndex_);
    for (const auto& node : nodes_)
        SetSelected(node.get(), node->displayIndex_ >= low && node->displayIndex_ <= high);
}

// The cards come in list order, which under grouping may differ from the order on screen.
std::vector<TVEMOCardViewItem*> TVEMOCardViewSubClass::SelectedNodes() const {
    std::vector<TVEMOCardViewItem*> selected;
    selected.reserve(selectedCount_);
    for (const auto& node : nodes_)
        if (node->selected_)
            selected.push_back(node.get());
    return selected;
}

void TVEMOCardViewSubClass::ToggleChecked(TVEMOCardViewItem* node) {
    if (!checkBoxes_ || !node || !node->checkEnabled_)
        return;
    node->SetChecked(!node->checked_);
    NotifyNodeChecked(*node);
}

// Answers true once the deletion has been passed on, and false when nothing is selected or the
// handler refuses or throws.
bool TVEMOCardViewSubClass::DeleteSelected() {
    if (selectedCount_ == 0)
        return false;
    if (view_.OnCanDeleteSelected) {
        bool allowed = false;
        if (!Guarded("card view can-delete event", [&] { allowed = view_.OnCanDeleteSelected(); }))
            return false;
        // The handler may itself change the selection, so the count is looked at again.
        if (!allowed || selectedCount_ == 0)
            return false;
    }
    DoDeleteSelected();
    return true;
}

void TVEMOCardViewSubClass::DoDeleteSelected() {
    DeleteSelectedNodes();
}

// Deletes without asking, and lays out once for all the cards instead of once for each.
void TVEMOCardViewSubClass::DeleteSelectedNodes() {
    if (selectedCount_ == 0)
        return;
    if (focused_ && focused_->selected_) {
        // The focus goes to the first card after it that stays, else the last one before it.
        TVEMOCardViewItem* next = nullptr;
        const size_t at = focused_->displayIndex_;
        if (at < display_.size() && display_[at] == focused_) {
            // With positions 0 to 4, the focus on 2 and cards 2 and 3 selected, the focus goes to
            // 4; if 4 is selected too, the second loop finds 1. If no card stays, the focus is
            // cleared.
            for (size_t i = at + 1; i < display_.size() && !next; ++i)
                if (!display_[i]->selected_)
                    next = display_[i];
            for (size_t i = at; i-- > 0 && !next;)
                if (!display_[i]->selected_)
                    next = display_[i];
        }
        SetFocusedNode(next, false);
    }
    if (anchor_ && anchor_->selected_)
        anchor_ = nullptr;
    if (makeVisiblePending_ && makeVisiblePending_->selected_)
        makeVisiblePending_ = nullptr;
    // The screen order is emptied before the cards are freed, so that it holds no pointer to a
    // freed card; the next layout fills it again.
    display_.clear();
    std::erase_if(nodes_, [](const auto& node) { return node->selected_; });
    selectedCount_ = 0;
    Renumber();
    NotifySelectionChanged();
    Relayout();
}

void TVEMOCardViewSubClass::NotifyNodeChecked(TVEMOCardViewItem& node) {
    if (view_.OnNodeChecked)
        Guarded("card view check event", [&] { view_.OnNodeChecked(node); });
}

void TVEMOCardViewSubClass::NotifyFocusChanged() {
    // However often the focus moves during an update, one notification follows at its end.
    if (IsUpdating()) {
        focusChangedPending_ = true;
        return;
    }
    CardViewAccessibleFocusChanged(view_, focused_);
    if (view_.OnFocusedNodeChanged)
        Guarded("card view focus event", [&] { view_.OnFocusedNodeChanged(); });
}

void TVEMOCardViewSubClass::NotifySelectionChanged() {
    if (IsUpdating()) {
        selectionChangedPending_ = true;
        return;
    }
    CardViewAccessibleSelectionChanged(view_);
    if (view_.OnSelectionChanged)
        Guarded("card view selection event", [&] { view_.OnSelectionChanged(); });
}

// --- layout and geometry --------------------------------------------------------------------

void TVEMOCardViewSubClass::SetTargetDPI(int dpi) {
    // The style is scaled before FontChanged, which rebuilds the fonts, starts a new generation
    // and lays the cards out at the new scale.
    dpi = std::max(1, dpi);
    if (dpi == targetDpi_)
        return;
    targetDpi_ = dpi;
    style_->SetTargetDPI(dpi);
    FontChanged();
}

// The widget's font is already sized for the screen, so it is scaled only if the target DPI
// differs: 9 points at 96 DPI become 13.5 for a target of 144.
void TVEMOCardViewSubClass::PrepareFonts() {
    cardFont_ = view_.font();
    const int screenDpi = std::max(1, view_.logicalDpiY());
    if (targetDpi_ != screenDpi) {
        // A font set in points reports a pixel size of -1, so each font is scaled in the unit it
        // was given in.
        if (cardFont_.pixelSize() > 0)
            cardFont_.setPixelSize(std::max(1, cardFont_.pixelSize() * targetDpi_ / screenDpi));
        else
            cardFont_.setPointSizeF(cardFont_.pointSizeF() * targetDpi_ / screenDpi);
    }
    cardTitleFont_ = cardFont_;
    cardTitleFont_.setBold(true);
    cardFontHeight_ =
        std::max(QFontMetrics(cardFont_).height(), QFontMetrics(cardTitleFont_).height());
}

void TVEMOCardViewSubClass::FontChanged() {
    PrepareFonts();
    // The rows inside a card depend on the font height, yet the card's size may stay the same, so
    // the generation has to tell the cards to recalculate.
    ++generation_;
    Relayout();
}

// Colours are looked up while painting and no rectangle depends on them, so a repaint is enough.
void TVEMOCardViewSubClass::PaletteChanged() {
    style_->ResourceChanged(view_.palette());
    Invalidate();
}

// Without a fixed width the card fills the viewport between the margins: 400 pixels with margins
// of 8 give 384. The lower limit keeps a card usable in a very narrow view.
QSize TVEMOCardViewSubClass::CardPixelSize() const {
    const int height = ScaleValue(cardSize_.height() > 0 ? cardSize_.height() : cardHeight_);
    if (cardSize_.width() > 0)
        return {ScaleValue(cardSize_.width()), height};
    const int fill = view_.viewport()->width() - 2 * ScaleValue(kMargin);
    return {std::max(fill, ScaleValue(80)), height};
}

int TVEMOCardViewSubClass::GroupHeaderHeight() const {
    return cardFontHeight_ + 2 * ScaleValue(kIndent);
}

void TVEMOCardViewSubClass::Relayout() {
    if (IsUpdating())
        relayoutPending_ = true;
    else
        DoRelayout();
}

void TVEMOCardViewSubClass::DoRelayout() {
    // Cleared first, because UpdateNode, HitTest, MakeVisible and Paint hold back while it is set.
    relayoutPending_ = false;
    ++listLayoutCount_;
    display_.clear();
    display_.reserve(nodes_.size());
    groups_.clear();
    if (groupOf_) {
        // Groups in the order of their first card, each card in list order within its group.
        QHash<QString, size_t> index;
        // Runs parallel to the groups: entry g holds the cards of group g. For cards A, B and C
        // with the texts x, y and x, group x gets A and C, group y gets B, and the screen order
        // becomes A, C, B.
        std::vector<std::vector<TVEMOCardViewItem*>> members;
        for (const auto& node : nodes_) {
            node->groupText_ = groupOf_(*node);
            auto it = index.constFind(node->groupText_);
            if (it == index.constEnd()) {
                it = index.insert(node->groupText_, groups_.size());
                groups_.push_back({node->groupText_});
                members.emplace_back();
            }
            members[*it].push_back(node.get());
        }
        for (size_t g = 0; g < groups_.size(); ++g) {
            // A group is stored as a range of the screen order. In the example above, x starts at
            // 0 with two cards and y at 2 with one.
            groups_[g].first = display_.size();
            groups_[g].count = members[g].size();
            display_.insert(display_.end(), members[g].begin(), members[g].end());
        }
    } else {
        for (const auto& node : nodes_) {
            node->groupText_.clear();
            display_.push_back(node.get());
        }
    }

    const int margin = ScaleValue(kMargin);
    const int spacing = ScaleValue(kCardSpacing);
    const int cardHeight = CardPixelSize().height();
    const int header = GroupHeaderHeight();
    // Positions are counted from the top of the content and leave scrolling out. With a margin of
    // 8, a spacing of 4 and two ungrouped cards of 60, the tops are 8 and 72, and the content is
    // 136 - 4 + 8 = 140 high.
    int y = margin;
    size_t group = 0;
    for (size_t i = 0; i < display_.size(); ++i) {
        // A group has at least one card, so its title belongs right above its first card, and no
        // two groups start at the same position.
        if (group < groups_.size() && groups_[group].first == i) {
            groups_[group++].top = y;
            y += header;
        }
        display_[i]->displayIndex_ = i;
        display_[i]->top_ = y;
        y += cardHeight + spacing;
    }
    contentHeight_ = display_.empty() ? 0 : y - spacing + margin;
    // The scroll range is taken from the content height just set, so this cannot come earlier.
    view_.UpdateScrollBars();
    Invalidate();
    CardViewAccessibleReordered(view_);
}

void TVEMOCardViewSubClass::Invalidate() {
    view_.viewport()->update();
}

// While a layout is pending the card's position may be wrong; the layout repaints the whole
// viewport anyway.
void TVEMOCardViewSubClass::UpdateNode(const TVEMOCardViewItem* node) {
    if (node && !relayoutPending_)
        view_.viewport()->update(NodeRect(node));
}

// Turns the stored position into viewport coordinates, so the result holds only until the next
// scroll.
QRect TVEMOCardViewSubClass::NodeRect(const TVEMOCardViewItem* node) const {
    if (!node)
        return {};
    return {QPoint(ScaleValue(kMargin) - view_.horizontalScrollBar()->value(),
                   node->top_ - view_.verticalScrollBar()->value()),
            CardPixelSize()};
}

QRect TVEMOCardViewSubClass::GroupHeaderRect(int group) const {
    if (group < 0 || static_cast<size_t>(group) >= groups_.size())
        return {};
    const int margin = ScaleValue(kMargin);
    return {margin - view_.horizontalScrollBar()->value(),
            groups_[static_cast<size_t>(group)].top - view_.verticalScrollBar()->value(),
            CardPixelSize().width(), GroupHeaderHeight()};
}

TVEMOCardViewHitInfo TVEMOCardViewSubClass::HitTest(QPoint pos) const {
    TVEMOCardViewHitInfo hit;
    // Old positions could name the wrong card, so nothing is hit until the layout has run.
    if (relayoutPending_)
        return hit;
    const int y = pos.y() + view_.verticalScrollBar()->value();
    // Finds the first group that starts below the point; the one before it contains the point.
    // With tops at 8 and 200, y = 150 belongs to the first. The group is reported for its cards
    // and gaps too, not just for its title.
    auto g = std::upper_bound(groups_.begin(), groups_.end(), y,
                              [](int value, const TGroup& group) { return value < group.top; });
    if (g != groups_.begin()) {
        --g;
        hit.group = static_cast<int>(g - groups_.begin());
        if (y < g->top + GroupHeaderHeight() && GroupHeaderRect(hit.group).contains(pos)) {
            hit.zone = TVEMOCardViewHitInfo::TZone::GroupHeader;
            return hit;
        }
    }
    // The same search over the cards relies on their tops ascending in screen order, as the layout
    // leaves them. The card found may still end above the point, in a gap, hence the rectangle
    // check that follows.
    auto n = std::upper_bound(
        display_.begin(), display_.end(), y,
        [](int value, const TVEMOCardViewItem* node) { return value < node->top_; });
    if (n == display_.begin())
        return hit;
    TVEMOCardViewItem* node = *(n - 1);
    const QRect rect = NodeRect(node);
    if (!rect.contains(pos))
        return hit;
    hit.node = node;
    hit.zone = TVEMOCardViewHitInfo::TZone::Card;
    if (checkBoxes_) {
        TVEMOCardViewSubClassNodeViewInfo& info = node->ViewInfo();
        // The card may not have been painted at this size yet, so its check box rectangle is
        // brought up to date before it is tested.
        info.Calculate(rect.size());
        // A little room around the box, so that a click beside it still hits it.
        const int slack = ScaleValue(kIndent) / 2;
        if (info.CheckBoxRect()
                .adjusted(-slack, -slack, slack, slack)
                .contains(pos - rect.topLeft()))
            hit.zone = TVEMOCardViewHitInfo::TZone::CheckBox;
    }
    return hit;
}

// The number of whole cards that fit, and at least 1, so that paging moves even in a very low
// view: a height of 320 with cards of 60 and a spacing of 4 gives 5.
int TVEMOCardViewSubClass::PageSize() const {
    const int step = CardPixelSize().height() + ScaleValue(kCardSpacing);
    return std::max(1, view_.viewport()->height() / std::max(1, step));
}

void TVEMOCardViewSubClass::MakeVisible(const TVEMOCardViewItem* node) {
    if (!node || relayoutPending_)
        return;
    QRect rect = NodeRect(node);
    // The first card of a group brings its title along.
    for (size_t g = 0; g < groups_.size(); ++g)
        if (groups_[g].first == node->displayIndex_)
            rect.setTop(GroupHeaderRect(static_cast<int>(g)).top());
    const int margin = ScaleValue(kMargin);
    QScrollBar* bar = view_.verticalScrollBar();
    const int height = view_.viewport()->height();
    // Scrolling down stops where the card's top reaches the margin, so a card taller than the view
    // shows its beginning. In a view 300 high with a margin of 8, a card from 280 to 339 needs 48
    // and then ends at 291.
    if (rect.top() < margin)
        bar->setValue(bar->value() + rect.top() - margin);
    else if (rect.bottom() > height - margin)
        bar->setValue(bar->value() +
                      std::min(rect.bottom() - height + margin + 1, rect.top() - margin));
}

// The colour depends on whether the view is enabled, not on the card or its selection.
QColor TVEMOCardViewSubClass::StyleGetNodeTextColor(const TVEMOCardViewItem* node) const {
    static_cast<void>(node);
    return style_->ContentTextColor(view_.isEnabled());
}

// --- painting -------------------------------------------------------------------------------

void TVEMOCardViewSubClass::Paint(QPainter& painter, const QRect& exposed) {
    // The widget promises opaque painting, so nothing else clears the viewport; this fill is
    // needed even when no card can be drawn yet.
    painter.fillRect(exposed, style_->Palette().color(QPalette::Window));
    if (relayoutPending_)
        return;
    // The exposed area is converted to content coordinates, in which the tops of groups and cards
    // are stored.
    const int scroll = view_.verticalScrollBar()->value();
    const int top = exposed.top() + scroll;
    const int bottom = exposed.bottom() + scroll;
    const QSize size = CardPixelSize();

    painter.setFont(cardTitleFont_);
    const int header = GroupHeaderHeight();
    const int indent = ScaleValue(kIndent);
    for (size_t g = 0; g < groups_.size(); ++g) {
        if (groups_[g].top > bottom || groups_[g].top + header <= top)
            continue;
        const QRect rect = GroupHeaderRect(static_cast<int>(g));
        painter.setPen(style_->GroupTextColor());
        const QRect text = rect.adjusted(indent, 0, -indent, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(cardTitleFont_)
                             .elidedText(groups_[g].title, Qt::ElideRight, text.width()));
        painter.setPen(style_->BorderColor(false));
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
    }

    // Starts at the first card that reaches into the exposed area. For an area from 200 on and
    // cards of 60, a card at 140 ends at 199 and is left out, while one at 141 is drawn.
    auto first = std::upper_bound(
        display_.begin(), display_.end(), top - size.height(),
        [](int value, const TVEMOCardViewItem* node) { return value < node->top_; });
    for (auto it = first; it != display_.end() && (*it)->top_ <= bottom; ++it) {
        TVEMOCardViewItem* node = *it;
        const QRect rect = NodeRect(node);
        if (!rect.intersects(exposed))
            continue;
        TVEMOCardViewSubClassNodeViewInfo& info = node->ViewInfo();
        info.Calculate(size);
        // The card draws from its own corner as origin and changes pen, brush and font; the
        // restore undoes all of this before the next card.
        painter.save();
        painter.translate(rect.topLeft());
        info.Draw(painter);
        painter.restore();
    }
}

std::unique_ptr<TVEMOCardViewItem> TVEMOCardViewSubClass::GetNodeClass() {
    return std::make_unique<TVEMOCardViewItem>(*this);
}

std::unique_ptr<TVEMOCardViewSubClassNodeViewInfo>
TVEMOCardViewSubClass::CreateNodeViewInfo(TVEMOCardViewItem& node) {
    return std::make_unique<TVEMOCardViewSubClassNodeViewInfo>(*this, node);
}

// --- TVEMOCustomCardView --------------------------------------------------------------------

TVEMOCustomCardView::TVEMOCustomCardView(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallCardViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TVEMOCustomCardView::~TVEMOCustomCardView() {
    // Done here rather than left to the members, because the cards and their layout refer to this
    // widget, which must still be whole while they go.
    DestroySubClass();
}

TVEMOCardViewSubClass& TVEMOCustomCardView::SubClass() {
    // Created at first use. The pointer is stored before AfterConstruction runs, so a call back
    // into SubClass from there finds the object instead of creating a second one.
    if (!subClass_) {
        subClass_ = CreateSubClass();
        subClass_->AfterConstruction();
    }
    return *subClass_;
}

const TVEMOCardViewSubClass& TVEMOCustomCardView::SubClass() const {
    return const_cast<TVEMOCustomCardView*>(this)->SubClass();
}

std::unique_ptr<TVEMOCardViewSubClass> TVEMOCustomCardView::CreateSubClass() {
    return std::make_unique<TVEMOCardViewSubClass>(*this, nullptr);
}

void TVEMOCustomCardView::DestroySubClass() {
    if (!subClass_)
        return;
    // Runs while the pointer is still set, so code called from it can still reach the object
    // through the widget.
    subClass_->BeforeDestruction();
    subClass_.reset();
}

QSize TVEMOCustomCardView::sizeHint() const {
    const TVEMOCardViewSubClass& sub = SubClass();
    return {sub.ScaleValue(360), sub.ScaleValue(320)};
}

// Does nothing before the first use of SubClass, so resizing or showing the widget does not create
// it. Content 140 high in a viewport of 100 gives a range of 0 to 40.
void TVEMOCustomCardView::UpdateScrollBars() {
    if (!subClass_)
        return;
    const TVEMOCardViewSubClass& sub = *subClass_;
    const QSize viewportSize = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, sub.ContentHeight() - viewportSize.height()));
    verticalScrollBar()->setPageStep(viewportSize.height());
    const int step = sub.CardPixelSize().height() + sub.ScaleValue(sub.kCardSpacing);
    verticalScrollBar()->setSingleStep(std::max(1, step / 2));
    // Cards of automatic width adapt to the viewport, so only a fixed width can need horizontal
    // scrolling.
    const int width = sub.CardSize().width() > 0
                          ? sub.CardPixelSize().width() + 2 * sub.ScaleValue(sub.kMargin)
                          : 0;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewportSize.width()));
    horizontalScrollBar()->setPageStep(viewportSize.width());
}

bool TVEMOCustomCardView::event(QEvent* event) {
    // Exceptions must not pass through Qt's event loop. An event whose handler threw counts as
    // handled, as the value stays true.
    bool handled = true;
    Guarded("card view event", [&] { handled = QAbstractScrollArea::event(event); });
    return handled;
}

bool TVEMOCustomCardView::viewportEvent(QEvent* event) {
    bool handled = true;
    Guarded("card view event", [&] { handled = QAbstractScrollArea::viewportEvent(event); });
    return handled;
}

void TVEMOCustomCardView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    SubClass().Paint(painter, event->rect());
}

void TVEMOCustomCardView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The tops of the cards do not depend on the viewport's width, so no layout is needed; a
    // changed card width is noticed by Calculate when the card is next painted.
    UpdateScrollBars();
}

void TVEMOCustomCardView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    UpdateScrollBars();
}

void TVEMOCustomCardView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Nothing to refresh yet: the constructor of the subclass object reads the font and palette
    // current at that time.
    if (!subClass_)
        return;
    switch (event->type()) {
    case QEvent::FontChange:
        subClass_->FontChanged();
        break;
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        subClass_->PaletteChanged();
        break;
    case QEvent::EnabledChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

void TVEMOCustomCardView::mousePressEvent(QMouseEvent* event) {
    TVEMOCardViewSubClass& sub = SubClass();
    const TVEMOCardViewHitInfo hit = sub.HitTest(event->position().toPoint());
    TVEMOCardViewItem* node = hit.node;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A right click on an unselected card selects it alone; on a selected card it moves only the
    // focus, so a selection of several cards survives.
    if (event->button() == Qt::RightButton) {
        if (node && !node->Selected())
            Click(node, Qt::NoModifier);
        else if (node)
            sub.SetFocusedNode(node);
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!node) {
        if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
            sub.ClearSelection();
        return;
    }
    // With Ctrl or Shift held, a click on the box acts like one on the rest of the card and leaves
    // the check mark alone. Without them, a card already selected keeps the others selected with
    // it.
    if (hit.zone == TVEMOCardViewHitInfo::TZone::CheckBox &&
        !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (!node->Selected())
            Click(node, Qt::NoModifier);
        else
            sub.SetFocusedNode(node);
        sub.ToggleChecked(node);
        return;
    }
    Click(node, modifiers);
}

void TVEMOCustomCardView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    TVEMOCardViewSubClass& sub = SubClass();
    const TVEMOCardViewHitInfo hit = sub.HitTest(event->position().toPoint());
    if (!hit.node)
        return;
    if (hit.zone == TVEMOCardViewHitInfo::TZone::CheckBox) {
        sub.ToggleChecked(hit.node); // the second click of a quick pair toggles again
        return;
    }
    // A selected card only takes the focus, so a double click does not reduce a larger selection
    // to one card.
    if (!hit.node->Selected())
        Click(hit.node, Qt::NoModifier);
    else
        sub.SetFocusedNode(hit.node);
    if (OnNodeDblClicked) {
        TVEMOCardViewItem& node = *hit.node;
        Guarded("card view double-click event", [&] { OnNodeDblClicked(node); });
    }
}

void TVEMOCustomCardView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

// A plain or Ctrl click sets the anchor, and a Shift click keeps it. With the anchor at 2, a Shift
// click on 5 selects 2 to 5, and another on 0 then selects 0 to 2. Ctrl and Shift together add
// just the clicked card.
void TVEMOCustomCardView::Click(TVEMOCardViewItem* node, Qt::KeyboardModifiers modifiers) {
    TVEMOCardViewSubClass& sub = SubClass();
    if (modifiers & Qt::ShiftModifier) {
        if (!sub.anchor_)
            sub.anchor_ = sub.focused_ ? sub.focused_ : node;
        if (modifiers & Qt::ControlModifier)
            sub.SetSelected(node, true);
        else
            sub.SelectRange(sub.anchor_, node);
        sub.SetFocusedNode(node);
        return;
    }
    if (modifiers & Qt::ControlModifier)
        sub.SetSelected(node, !node->Selected());
    else
        sub.SelectOnly(node);
    sub.anchor_ = node;
    sub.SetFocusedNode(node);
}

void TVEMOCustomCardView::keyPressEvent(QKeyEvent* event) {
    TVEMOCardViewSubClass& sub = SubClass();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->matches(QKeySequence::SelectAll)) {
        sub.SelectAll();
        return;
    }
    // An empty view passes its keys on to the base class; below this point there is a card for
    // every target.
    const size_t count = sub.display_.size();
    if (count == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool hasFocus = sub.focused_ != nullptr;
    const size_t current = hasFocus ? sub.focused_->DisplayIndex() : 0;
    const size_t page = static_cast<size_t>(sub.PageSize());
    size_t target = current;
    // Each move is limited to 0 and count - 1. The indexes are unsigned, so the upward moves
    // compare before subtracting: with a page of 5, position 12 goes to 7 and position 3 to 0.
    switch (event->key()) {
    case Qt::Key_Up:
        target = hasFocus && current > 0 ? current - 1 : 0;
        break;
    case Qt::Key_Down:
        target = hasFocus ? std::min(current + 1, count - 1) : 0;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = count - 1;
        break;
    case Qt::Key_PageUp:
        target = current > page ? current - page : 0;
        break;
    case Qt::Key_PageDown:
        target = hasFocus ? std::min(current + page, count - 1) : std::min(page, count - 1);
        break;
    // Space acts on the focused card and does not move: alone it toggles the check mark, with Ctrl
    // the selection.
    case Qt::Key_Space:
        if (!hasFocus)
            return;
        if (modifiers & Qt::ControlModifier)
            sub.SetSelected(sub.focused_, !sub.focused_->Selected());
        else
            sub.ToggleChecked(sub.focused_);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    TVEMOCardViewItem* node = sub.display_[target];
    // Shift extends the selection from the anchor, and a plain key selects the target alone. With
    // Ctrl only the focus moves, and selection and anchor stay, so Ctrl and Space can then pick
    // single cards.
    if (modifiers & Qt::ShiftModifier) {
        if (!sub.anchor_)
            sub.anchor_ = hasFocus ? sub.focused_ : node;
        sub.SelectRange(sub.anchor_, node);
    } else if (!(modifiers & Qt::ControlModifier)) {
        sub.SelectOnly(node);
        sub.anchor_ = node;
    }
    sub.SetFocusedNode(node);
}

void TVEMOCustomCardView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (!subClass_)
        return;
    // The focus frame's colour depends on whether the view has the keyboard focus, so the card is
    // repainted although the focused card is the same.
    subClass_->UpdateNode(subClass_->focused_);
    CardViewAccessibleFocusChanged(*this, subClass_->focused_);
}

void TVEMOCustomCardView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (subClass_)
        subClass_->UpdateNode(subClass_->focused_);
}

void TVEMOCustomCardView::scrollContentsBy(int dx, int dy) {
    static_cast<void>(dx);
    static_cast<void>(dy);
    // Rectangles are worked out from the scroll bars at painting time, so a full repaint replaces
    // moving the pixels and the distances are not needed.
    viewport()->update();
}
