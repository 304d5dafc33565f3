// TVEMOPlaylistTabs: the row of playlist tabs above the window's one track table, each tab
// with its close button.
#pragma once

#include <QListView>
#include <QStringList>

class QAbstractListModel;

// An item view laid out as one row and drawn as tabs by the style, so that thousands of
// playlists cost a row of texts instead of a widget and a layout pass each: filling it is
// linear, and only the tabs in sight are drawn. The current item is the shown tab. A click
// on a tab's close button, or a middle click on the tab, asks to close it; the view closes
// nothing itself. Screen readers see each tab as an item named by its text.
class TVEMOPlaylistTabs : public QListView {
    Q_OBJECT
public:
    explicit TVEMOPlaylistTabs(QWidget* parent = nullptr);

    // Replaces every tab at once, with its text and tool tip; none is current afterwards.
    void SetTabs(const QStringList& texts, const QStringList& toolTips);
    void AddTab(const QString& text, const QString& toolTip);
    void RemoveTab(int index);
    void SetTabText(int index, const QString& text);
    // The close buttons' tool tip; "%1" stands for the tab's text.
    void SetCloseToolTip(const QString& text) { closeToolTip_ = text; }
    int Count() const;
    QString TabText(int index) const;
    // -1 without tabs.
    int Current() const;
    void SetCurrent(int index);
    // Where the tab's close button is drawn, in the viewport's coordinates.
    QRect CloseButtonRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentTabChanged(int index);
    void closeRequested(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    QAbstractListModel* model_;
    QString closeToolTip_;
};
