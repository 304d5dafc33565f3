// The playlist tabs.
#include "player/window/PlaylistTabs.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionTab>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>

#include <algorithm>

namespace {

// Shows playlist tabs as a one-row list view: a small model holds the texts and tool tips, a
// delegate measures and paints each tab, and the view turns mouse events into signals. The close
// button is no widget, only a rectangle that painting, clicks and tool tips all get from
// CloseRectIn, so what is drawn and what reacts stay in step. The view's current index is the one
// record of which tab is shown, and its changes go out as currentTabChanged.
constexpr int kPadding = 12; // on each side of a tab's text
constexpr int kCloseGap = 4; // between the close button and the tab's right edge

// Keeps two parallel lists in which a row's text and tool tip share an index. Row checks look at
// the texts alone, so Reset needs at least as many tips as texts.
class TTabModel : public QAbstractListModel {
public:
    QStringList texts, tips;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(texts.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= texts.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return texts[index.row()];
        if (role == Qt::ToolTipRole)
            return tips[index.row()];
        return {};
    }
    void Reset(const QStringList& allTexts, const QStringList& allTips) {
        beginResetModel();
        texts = allTexts;
        tips = allTips;
        endResetModel();
    }
    void Insert(int row, const QString& text, const QString& tip) {
        beginInsertRows({}, row, row);
        texts.insert(row, text);
        tips.insert(row, tip);
        endInsertRows();
    }
    void Remove(int row) {
        beginRemoveRows({}, row, row);
        texts.removeAt(row);
        tips.removeAt(row);
        endRemoveRows();
    }
    // Changes the text and leaves the tool tip as it was. The row must exist; SetTabText checks
    // that before calling.
    void Set(int row, const QString& text) {
        texts[row] = text;
        emit dataChanged(index(row), index(row));
    }
};

QSize CloseButtonSize(const QStyle* style, const QWidget* widget) {
    return QSize(style->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, widget),
                 style->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, widget));
}

QRect CloseRectIn(const QRect& tab, const QStyle* style, const QWidget* widget) {
    const QSize size = CloseButtonSize(style, widget);
    // QRect::right() is the last pixel inside, hence the + 1. For a tab at 0 with width 100 and a
    // 16-pixel button, 99 - 4 - 16 + 1 puts the button at 80 to 95, leaving pixels 96 to 99 as the
    // gap.
    return QRect(tab.right() - kCloseGap - size.width() + 1,
                 tab.top() + (tab.height() - size.height()) / 2, size.width(), size.height());
}

// Draws an item as a tab of the style's tab bar, with the close button at its right.
class TTabDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int text = option.fontMetrics.horizontalAdvance(index.data().toString());
        const QSize close = CloseButtonSize(style, widget);
        // A 60-pixel text with a 16-pixel button gives 12 + 60 + 12 + 16 + 4 = 104. In paint()
        // that leaves pixels 12 to 80 for the text, so it is not elided at this width. The height
        // formula is repeated in the view's sizeHint and must change with it.
        return QSize(kPadding + text + kPadding + close.width() + kCloseGap,
                     std::max(option.fontMetrics.height() + 12, close.height() + 8));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The cast relies on this delegate being installed on an item view only.
        const bool current =
            widget && static_cast<const QAbstractItemView*>(widget)->currentIndex() == index;
        QStyleOptionTab tab;
        // Copies just the part common to all style options, such as rectangle, state and palette;
        // the tab's own fields are set below.
        tab.QStyleOption::operator=(option);
        tab.shape = QTabBar::RoundedNorth;
        tab.documentMode = true;
        tab.position = QStyleOptionTab::Middle;
        // The item's selection and focus flags are dropped so that the current index alone decides
        // which tab looks selected.
        tab.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        if (current)
            tab.state |= QStyle::State_Selected;
        style->drawControl(QStyle::CE_TabBarTabShape, &tab, painter, widget);

        const QRect close = CloseRectIn(option.rect, style, widget);
        QRect text = option.rect.adjusted(kPadding, 0, 0, 0);
        text.setRight(close.left() - kCloseGap);
        const QString shown =
            option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width());
        style->drawItemText(painter, text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                            option.palette, true, shown, QPalette::WindowText);

        QStyleOption button;
        button.QStyleOption::operator=(option);
        button.rect = close;
        button.state = QStyle::State_Enabled | QStyle::State_AutoRaise;
        if (current)
            button.state |= QStyle::State_Selected;
        style->drawPrimitive(QStyle::PE_IndicatorTabClose, &button, painter, widget);
    }
};

} // namespace

TVEMOPlaylistTabs::TVEMOPlaylistTabs(QWidget* parent) : QListView(parent), model_(new TTabModel) {
    // Parenting the model to the view ties its lifetime to the view, as the constructor argument
    // does for the delegate.
    model_->setParent(this);
    setModel(model_);
    setItemDelegate(new TTabDelegate(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setMovement(QListView::Static);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Window);
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would stay on the old one. SetTabs resets the model, which clears the current item without
    // this signal.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
                // Repaints everything in sight, as both the tab left and the tab entered change
                // their look.
                viewport()->update();
                emit currentTabChanged(current.isValid() ? current.row() : -1);
            });
}

void TVEMOPlaylistTabs::SetTabs(const QStringList& texts, const QStringList& toolTips) {
    static_cast<TTabModel*>(model_)->Reset(texts, toolTips);
}

void TVEMOPlaylistTabs::AddTab(const QString& text, const QString& toolTip) {
    static_cast<TTabModel*>(model_)->Insert(Count(), text, toolTip);
}

void TVEMOPlaylistTabs::RemoveTab(int index) {
    if (index >= 0 && index < Count())
        static_cast<TTabModel*>(model_)->Remove(index);
}

void TVEMOPlaylistTabs::SetTabText(int index, const QString& text) {
    if (index >= 0 && index < Count())
        static_cast<TTabModel*>(model_)->Set(index, text);
}

int TVEMOPlaylistTabs::Count() const {
    return model_->rowCount({});
}

QString TVEMOPlaylistTabs::TabText(int index) const {
    // An index out of range yields an invalid model index, and so an empty string.
    return model_->index(index, 0).data().toString();
}

int TVEMOPlaylistTabs::Current() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TVEMOPlaylistTabs::SetCurrent(int index) {
    // Any index out of range is ignored, so -1 does not clear the current tab.
    if (index >= 0 && index < Count())
        setCurrentIndex(model_->index(index, 0));
}

QRect TVEMOPlaylistTabs::CloseButtonRect(int index) const {
    return CloseRectIn(visualRect(model_->index(index, 0)), style(), this);
}

QSize TVEMOPlaylistTabs::sizeHint() const {
    const QSize close = CloseButtonSize(style(), this);
    // The height is the delegate's for the same font and style, and the Fixed vertical policy
    // holds the row to it.
    return QSize(200, std::max(fontMetrics().height() + 12, close.height() + 8));
}

QSize TVEMOPlaylistTabs::minimumSizeHint() const {
    return QSize(40, sizeHint().height());
}

void TVEMOPlaylistTabs::mousePressEvent(QMouseEvent* event) {
    // A press on a close button does not show that tab first.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && (event->button() == Qt::MiddleButton ||
                            CloseButtonRect(index.row()).contains(event->position().toPoint()))) {
        // Not passing the press on keeps QListView from making the tab current; the close request
        // itself waits for the release.
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void TVEMOPlaylistTabs::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // The middle button counts anywhere on the tab, the left only on the close button; other
    // releases go to the list view.
    if (index.isValid() && (event->button() == Qt::MiddleButton ||
                            (event->button() == Qt::LeftButton &&
                             CloseButtonRect(index.row()).contains(event->position().toPoint())))) {
        emit closeRequested(index.row());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

bool TVEMOPlaylistTabs::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // Elsewhere on a tab the base class shows the tab's own tip from the model.
        if (index.isValid() && CloseButtonRect(index.row()).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), closeToolTip_.arg(TabText(index.row())),
                               viewport());
            return true;
        }
    }
    if (event->type() == QEvent::Wheel) {
        // The tabs run sideways: the wheel scrolls them so.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways delta wins over a vertical one. With the bar at 300, a delta of -120 moves it
        // to 420 pixels; setValue keeps the result within the bar's range, which exists although
        // the bar is hidden.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                        (delta.x() != 0 ? delta.x() : delta.y()));
        return true;
    }
    return QListView::viewportEvent(event);
}
