// TVEMOPlaylistModel: one playlist's tracks as a table (number, title, length) for a tab of
// the window, marking the track that plays.
#pragma once

#include <QAbstractTableModel>

class TVEMOPlayer;
class TVEMOPlayerTexts;
class TVEMOPlaylist;

class TVEMOPlaylistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { kNumber, kTitle, kLength, kColumnCount };
    // A longer title is cut: no row can show more, and laying out more costs.
    static constexpr int kMaxTitleChars = 500;

    // The playlist belongs to the host; the model reads it on every request, so call
    // Refresh after tracks came or went.
    TVEMOPlaylistModel(TVEMOPlaylist& playlist, TVEMOPlayer& player, const TVEMOPlayerTexts& texts,
                       QObject* parent = nullptr);

    TVEMOPlaylist& Playlist() const { return playlist_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // A title falls back to the file's name without its extension; an unknown length is
    // empty. The playing track's row is bold, with the play mark in its first column.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Resets the rows when their count changed, else repaints them (the playing mark moved).
    void Refresh();
    // New header texts.
    void Retranslate();

private:
    TVEMOPlaylist& playlist_;
    TVEMOPlayer& player_;
    const TVEMOPlayerTexts& texts_;
    int rows_ = 0;
};
