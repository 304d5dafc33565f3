// The card view: a scrolling list of fixed-height cards in titled groups, each with a check
// box, a title and two text areas; focus and multiple selection by mouse and keyboard,
// sorting, deletion of the selected cards, hit testing, DPI scaling and accessibility.
//
// TVEMOCustomCardView is the widget; TVEMOCardViewSubClass holds the cards and their logic
// and paints them; TVEMOCardViewItem is one card; TVEMOCardViewSubClassNodeViewInfo lays out
// and paints one card. A control built on the view subclasses all four.
#pragma once

#include "runtime/ui/CardViewStyle.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TVEMOCustomCardView;
class TVEMOCardViewSubClass;
class TVEMOCardViewItem;
struct TVEMOCardViewAccessibility;

// One text area of a card: where it goes and how it is aligned there. Card texts are plain
// text, shown as they stand: no markup is interpreted. Each line (lines are separated by line
// breaks) takes one row of the card font's height and is cut short with an ellipsis.
struct TVEMOCardViewTextLayout {
    QRect rect;
    Qt::Alignment verticalAlignment = Qt::AlignVCenter;
};

// The layout of one card in the card's own coordinates (its top left at 0, 0), computed for
// one size and DPI and kept until either changes; and its painting.
class VEMO_RUNTIME_UI_API TVEMOCardViewSubClassNodeViewInfo {
public:
    TVEMOCardViewSubClassNodeViewInfo(TVEMOCardViewSubClass& subClass, TVEMOCardViewItem& node);
    virtual ~TVEMOCardViewSubClassNodeViewInfo();
    TVEMOCardViewSubClassNodeViewInfo(const TVEMOCardViewSubClassNodeViewInfo&) = delete;
    TVEMOCardViewSubClassNodeViewInfo& operator=(const TVEMOCardViewSubClassNodeViewInfo&) = delete;

    TVEMOCardViewSubClass& SubClass() const { return subClass_; }
    TVEMOCardViewItem& Node() const { return node_; }

    // Lays the card out for `size` unless it is laid out for that size at the current DPI
    // and fonts already. Answers whether it had to.
    bool Calculate(QSize size);
    // Paints the card; the painter's origin is the card's top left.
    void Draw(QPainter& canvas);

    QRect CheckBoxRect() const { return checkBoxRect_; }
    QRect TitleRect() const { return titleRect_; }
    // 0: the area under the title (two lines), 1: the bottom line.
    const TVEMOCardViewTextLayout& TextLayout(int index) const { return textLayouts_[index]; }

protected:
    // Places the check box at the top right of `bounds` less `indent`, then the text lines
    // in what is left.
    virtual void DoCalculate(QRect bounds, int indent);
    // The title in the top row of `area`, the two-line area under it and the bottom line.
    virtual void CalculateTextLines(QRect area, int indent);
    // The background and border, then the card's own content.
    virtual void DoDrawContent(QPainter& canvas);

    // The pieces of DoDrawContent, for subclasses that add their own between them.
    void DrawBackground(QPainter& canvas, const QRect& bounds);
    void DrawNodeContent(QPainter& canvas);

    TVEMOCardViewTextLayout& MutableTextLayout(int index) { return textLayouts_[index]; }
    void SetTitleRect(const QRect& rect) { titleRect_ = rect; }

private:
    void DrawCheckBox(QPainter& canvas, bool enabled) const;
    void DrawText(QPainter& canvas, const QRect& rect, Qt::Alignment verticalAlignment,
                  const QString& text, int rowHeight) const;

    TVEMOCardViewSubClass& subClass_;
    TVEMOCardViewItem& node_;
    QSize calculatedSize_;
    uint64_t calculatedGeneration_ = 0; // 0: never laid out
    QRect checkBoxRect_;
    QRect titleRect_;
    TVEMOCardViewTextLayout textLayouts_[2];
};

// One card. Its data is a pointer the control gives it meaning; its texts come from
// GetValue: 0 the title, 1 the two-line area, 2 the bottom line.
class VEMO_RUNTIME_UI_API TVEMOCardViewItem {
public:
    explicit TVEMOCardViewItem(TVEMOCardViewSubClass& owner);
    virtual ~TVEMOCardViewItem();
    TVEMOCardViewItem(const TVEMOCardViewItem&) = delete;
    TVEMOCardViewItem& operator=(const TVEMOCardViewItem&) = delete;

    TVEMOCardViewSubClass& Owner() const { return owner_; }
    void* Data() const { return data_; }
    void SetData(void* data) { data_ = data; }

    // The text with that index: the value stored with SetValue here; empty when none.
    virtual QString GetValue(int index) const;
    void SetValue(int index, const QString& text);

    // Setting these does not raise the check event; that is for the user's toggles.
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    // Whether the user may toggle the check box (on by default).
    bool CheckEnabled() const { return checkEnabled_; }
    void SetCheckEnabled(bool enabled);

    bool Selected() const { return selected_; }
    bool Focused() const;
    // Position in the list (the order of adding and sorting).
    size_t Index() const { return index_; }
    // Position on screen (groups first, then list order inside each group).
    size_t DisplayIndex() const { return displayIndex_; }
    const QString& GroupText() const { return groupText_; }

    // The layout of the card, created when it is first painted or measured.
    TVEMOCardViewSubClassNodeViewInfo& ViewInfo();
    bool HasViewInfo() const { return viewInfo_ != nullptr; }

private:
    friend class TVEMOCardViewSubClass;
    friend struct TVEMOCardViewAccessibility;

    TVEMOCardViewSubClass& owner_;
    void* data_ = nullptr;
    std::vector<QString> values_;
    std::unique_ptr<TVEMOCardViewSubClassNodeViewInfo> viewInfo_;
    QString groupText_;
    size_t index_ = 0;
    size_t displayIndex_ = 0;
    int top_ = 0; // in the content's coordinates
    bool checked_ = false;
    bool checkEnabled_ = true;
    bool selected_ = false;
    unsigned accessibleId_ = 0; // the accessibility interface made for it, 0 when none
};

// Where a point of the view falls.
struct TVEMOCardViewHitInfo {
    enum class TZone { None, GroupHeader, Card, CheckBox };
    TZone zone = TZone::None;
    TVEMOCardViewItem* node = nullptr; // the card, for Card and CheckBox
    int group = -1;                    // the group, for GroupHeader and cards of a group
};

// The cards and what is done with them: adding, sorting, groups, focus and selection,
// deletion, hit testing, layout and painting. One per view.
class VEMO_RUNTIME_UI_API TVEMOCardViewSubClass {
public:
    // Negative when `a` goes before `b`.
    using TCompare = std::function<int(const TVEMOCardViewItem& a, const TVEMOCardViewItem& b)>;
    // The group title of a card; cards with equal titles form one group.
    using TGroupOf = std::function<QString(const TVEMOCardViewItem& node)>;

    // The sizes of the view, at 96 dpi.
    static constexpr int kDefaultCardHeight = 72;
    static constexpr int kIndent = 4;
    static constexpr int kCardSpacing = 4;
    static constexpr int kMargin = 4;
    static constexpr int kCheckBoxSize = 13;

    TVEMOCardViewSubClass(TVEMOCustomCardView& view, std::unique_ptr<TBRXStyleContent> style);
    virtual ~TVEMOCardViewSubClass();
    TVEMOCardViewSubClass(const TVEMOCardViewSubClass&) = delete;
    TVEMOCardViewSubClass& operator=(const TVEMOCardViewSubClass&) = delete;

    // Called by the view once the subclass is in place, and before it goes.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    TVEMOCustomCardView& View() const { return view_; }
    TBRXStyleContent& Style() const { return *style_; }

    // Changes made inside an update are laid out and shown once, when the last one ends.
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    bool IsUpdating() const { return updateCount_ > 0; }

    // --- options ---
    bool CheckBoxes() const { return checkBoxes_; }
    void SetCheckBoxes(bool on);
    // At 96 dpi.
    int CardHeight() const { return cardHeight_; }
    void SetCardHeight(int height);
    // At 96 dpi; a width of 0 fills the view, a height of 0 takes CardHeight.
    QSize CardSize() const { return cardSize_; }
    void SetCardSize(QSize size);
    // An empty rule shows no groups.
    void SetGrouping(TGroupOf groupOf);
    bool Grouping() const { return static_cast<bool>(groupOf_); }

    // --- cards ---
    size_t Count() const { return nodes_.size(); }
    TVEMOCardViewItem* Node(size_t index) const;
    // In display order.
    TVEMOCardViewItem* DisplayNode(size_t index) const;
    TVEMOCardViewItem* AddNode(void* data);
    // Frees the card; focus moves to its neighbour on screen.
    void DeleteNode(TVEMOCardViewItem* node);
    void DeleteAllNodes();
    TVEMOCardViewItem* FindNodeByData(const void* data) const;
    // Stable: cards that compare equal keep their order.
    void Sort(const TCompare& compare);
    // The group titles in display order.
    std::vector<QString> GroupTitles() const;

    // --- focus and selection ---
    TVEMOCardViewItem* FocusedNode() const { return focused_; }
    // Focuses `node` (or nothing) and, with `makeVisible`, scrolls it into view.
    void SetFocusedNode(TVEMOCardViewItem* node, bool makeVisible = true);
    // Focuses the card of `data`. When no card has it, no card is focused, and false.
    bool FocusNodeByData(const void* data, bool makeVisible = true);
    void SetSelected(TVEMOCardViewItem* node, bool selected);
    void SelectOnly(TVEMOCardViewItem* node);
    void SelectAll();
    void ClearSelection();
    size_t SelectedCount() const { return selectedCount_; }
    // In list order.
    std::vector<TVEMOCardViewItem*> SelectedNodes() const;

    // The user toggles a card's check box: it flips when check boxes are on and the card's
    // check box is enabled, then the view's check event is raised.
    void ToggleChecked(TVEMOCardViewItem* node);

    // The view's can-delete event decides, then DoDeleteSelected. False when nothing was
    // selected or the event refused.
    bool DeleteSelected();

    // --- geometry ---
    // `pos` in the viewport's coordinates.
    TVEMOCardViewHitInfo HitTest(QPoint pos) const;
    // In the viewport's coordinates (the card may be outside it).
    QRect NodeRect(const TVEMOCardViewItem* node) const;
    QRect GroupHeaderRect(int group) const;
    int ContentHeight() const { return contentHeight_; }
    // How many cards fit in the viewport's height, at least 1.
    int PageSize() const;
    void MakeVisible(const TVEMOCardViewItem* node);

    // --- DPI, fonts, colours ---
    int TargetDPI() const { return targetDpi_; }
    // Every size of the view is given at 96 dpi and scaled to this.
    virtual void SetTargetDPI(int dpi);
    int ScaleValue(int value) const { return BRXScaleToDPI(value, targetDpi_); }
    // The view's font at the target DPI, for card texts, and its bold form for titles.
    const QFont& CardFont() const { return cardFont_; }
    const QFont& CardTitleFont() const { return cardTitleFont_; }
    // The height of a line of CardFont.
    int CardFontHeight() const { return cardFontHeight_; }
    // The view's font, its palette or style changed.
    void FontChanged();
    void PaletteChanged();

    virtual QColor StyleGetNodeTextColor(const TVEMOCardViewItem* node) const;

    // Paints the part `exposed` of the viewport.
    void Paint(QPainter& painter, const QRect& exposed);
    // How many cards were laid out since the view was made (each layout of one card counts),
    // and how often the list as a whole was.
    int64_t NodeLayoutCount() const { return nodeLayoutCount_; }
    int64_t ListLayoutCount() const { return listLayoutCount_; }

    // Raised by the view and the subclass; no exception leaves them.
    void NotifyNodeChecked(TVEMOCardViewItem& node);
    void NotifyFocusChanged();
    void NotifySelectionChanged();

protected:
    // The class of new cards.
    virtual std::unique_ptr<TVEMOCardViewItem> GetNodeClass();
    virtual std::unique_ptr<TVEMOCardViewSubClassNodeViewInfo>
    CreateNodeViewInfo(TVEMOCardViewItem& node);
    // Called once deletion was allowed: frees the selected cards.
    virtual void DoDeleteSelected();
    // The card view's own deletion of the selected cards.
    void DeleteSelectedNodes();
    // Positions of groups and cards, and group titles: at once, or at the end of the update.
    void Relayout();
    // Repaints the whole view.
    void Invalidate();

private:
    friend class TVEMOCardViewItem;
    friend class TVEMOCardViewSubClassNodeViewInfo;

    struct TGroup {
        QString title;
        int top = 0;
        size_t first = 0; // display index of its first card
        size_t count = 0;
    };

    void DoRelayout();
    // Repaints the card's place.
    void UpdateNode(const TVEMOCardViewItem* node);
    // Selects the cards on screen from `from` to `to` and no others.
    void SelectRange(TVEMOCardViewItem* from, TVEMOCardViewItem* to);
    void Renumber();
    QSize CardPixelSize() const;
    int GroupHeaderHeight() const;
    uint64_t LayoutGeneration() const { return generation_; }
    void PrepareFonts();
    void ForgetNode(TVEMOCardViewItem* node);
    void NoteNodeLaidOut() { ++nodeLayoutCount_; }

    TVEMOCustomCardView& view_;
    std::unique_ptr<TBRXStyleContent> style_;
    std::vector<std::unique_ptr<TVEMOCardViewItem>> nodes_;
    std::vector<TVEMOCardViewItem*> display_;
    std::vector<TGroup> groups_;
    TGroupOf groupOf_;
    TVEMOCardViewItem* focused_ = nullptr;
    TVEMOCardViewItem* anchor_ = nullptr; // where Shift selections start
    TVEMOCardViewItem* makeVisiblePending_ = nullptr;
    bool focusChangedPending_ = false;
    bool selectionChangedPending_ = false;
    size_t selectedCount_ = 0;
    int updateCount_ = 0;
    bool relayoutPending_ = false;
    bool checkBoxes_ = false;
    int cardHeight_ = kDefaultCardHeight;
    QSize cardSize_;
    int contentHeight_ = 0;
    int targetDpi_ = 96;
    uint64_t generation_ = 1; // bumped when fonts or the DPI change, so layouts are redone
    QFont cardFont_;
    QFont cardTitleFont_;
    int cardFontHeight_ = 0;
    int64_t nodeLayoutCount_ = 0;
    int64_t listLayoutCount_ = 0;

    friend class TVEMOCustomCardView;
};

// The widget. Mouse: a click focuses and selects a card alone, Ctrl+click adds or removes it,
// Shift+click selects the cards from the last clicked one; a click on a check box toggles it;
// a double click raises OnNodeDblClicked. Keyboard: arrows, Home, End, Page Up and Page Down
// move the focus (with Shift the selection grows from the anchor, with Ctrl the selection
// stays), Ctrl+A selects all, Space toggles the focused card's check box.
class VEMO_RUNTIME_UI_API TVEMOCustomCardView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TVEMOCustomCardView(QWidget* parent = nullptr);
    ~TVEMOCustomCardView() override;

    // Made by CreateSubClass on first use, so a derived view's own subclass is the one made.
    TVEMOCardViewSubClass& SubClass();
    const TVEMOCardViewSubClass& SubClass() const;

    // Asks OnCanDeleteSelected (when set), then deletes the selected cards.
    bool DeleteSelected() { return SubClass().DeleteSelected(); }

    // Events; each may be empty. An exception thrown by one is reported and goes no further.
    // Whether the selected cards may be deleted.
    std::function<bool()> OnCanDeleteSelected;
    // The user toggled a card's check box; the card holds its new state.
    std::function<void(TVEMOCardViewItem& node)> OnNodeChecked;
    std::function<void(TVEMOCardViewItem& node)> OnNodeDblClicked;
    std::function<void()> OnFocusedNodeChanged;
    std::function<void()> OnSelectionChanged;

    QSize sizeHint() const override;

protected:
    virtual std::unique_ptr<TVEMOCardViewSubClass> CreateSubClass();
    // Frees the subclass early, for a derived view whose subclass refers to it.
    void DestroySubClass();

    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TVEMOCardViewSubClass;

    void UpdateScrollBars();
    // A click on `node` with these modifiers: focus and selection.
    void Click(TVEMOCardViewItem* node, Qt::KeyboardModifiers modifiers);

    std::unique_ptr<TVEMOCardViewSubClass> subClass_;
    bool creatingSubClass_ = false;
};
