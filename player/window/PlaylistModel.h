// TVEMOPlaylistModel: one playlist's tracks as a table (number, title, length) for a tab of
// the window, marking the track that plays and the tracks whose files are missing.
#pragma once

#include <QAbstractTableModel>

#include <unordered_map>

class TVEMOMediaLibrary;
class TVEMOPlayer;
class TVEMOPlayerTexts;
class TVEMOPlaylist;
class TVEMOPlaylistItem;

class TVEMOPlaylistModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { kNumber, kTitle, kLength, kColumnCount };
    // A longer title is cut: no row can show more, and laying out more costs.
    static constexpr int kMaxTitleChars = 500;

    // The playlist belongs to the host; the model reads it on every request, so call
    // Refresh after tracks came or went. A track's file is looked for in `library` when its
    // row is first drawn, not before: a playlist of a million tracks opens without a million
    // looks at the disk.
    TVEMOPlaylistModel(TVEMOPlaylist& playlist, TVEMOPlayer& player,
                       const TVEMOMediaLibrary& library, const TVEMOPlayerTexts& texts,
                       QObject* parent = nullptr);

    TVEMOPlaylist& Playlist() const { return playlist_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // A title falls back to the file's name without its extension; an unknown length is
    // empty. The playing track's row is bold, with the play mark in its first column; a
    // track whose file is missing is drawn in italics, and its tool tip says so.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Resets the rows when their count changed, else repaints them (the playing mark moved).
    void Refresh();
    // New header texts.
    void Retranslate();

    // How many tracks had their files looked for, for tests.
    size_t CheckedCount() const { return present_.size(); }

private:
    bool Present(const TVEMOPlaylistItem& track) const;

    TVEMOPlaylist& playlist_;
    TVEMOPlayer& player_;
    const TVEMOMediaLibrary& library_;
    const TVEMOPlayerTexts& texts_;
    int rows_ = 0;
    // Whether a track's file was there when its row was first drawn; forgotten when the
    // rows change.
    mutable std::unordered_map<const TVEMOPlaylistItem*, bool> present_;
};
