// The playlist table model.
#include "player/window/PlaylistModel.h"

#include "player/Player.h"
#include "player/Playlists.h"
#include "player/window/PlayerTexts.h"

#include <QApplication>
#include <QFont>
#include <QStyle>

// Feeds a Qt view with the rows of one playlist. Each data request reads the track afresh from the
// playlist and the player, so only the row count and the results of file look-ups are kept here.
// The count is taken at construction and after that changes only in Refresh, inside a model reset.
TVEMOPlaylistModel::TVEMOPlaylistModel(TVEMOPlaylist& playlist, TVEMOPlayer& player,
                                       const TVEMOMediaLibrary& library,
                                       const TVEMOPlayerTexts& texts, QObject* parent)
    : QAbstractTableModel(parent), playlist_(playlist), player_(player), library_(library),
      texts_(texts), rows_(playlist.GetItemCount()) {}

// Inserts a placeholder and asks the library only when the insertion was new, so repeated paints
// of a row cost one look-up. The cache is mutable because data(), a const method, fills it.
bool TVEMOPlaylistModel::Present(const TVEMOPlaylistItem& track) const {
    auto [it, added] = present_.try_emplace(&track, false);
    if (added)
        it->second = library_.Exists(track.File());
    return it->second;
}

int TVEMOPlaylistModel::rowCount(const QModelIndex& parent) const {
    // Answers with the stored count, not the playlist's own, so the view never sees rows appear
    // outside a reset. A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : rows_;
}

int TVEMOPlaylistModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant TVEMOPlaylistModel::data(const QModelIndex& index, int role) const {
    const TVEMOPlaylistItem* track = index.isValid() ? playlist_.Item(index.row()) : nullptr;
    if (!track)
        return {};
    // A paused track still counts as playing here; only the stopped state removes the mark.
    const bool playing =
        player_.Current() == track && player_.GetState() != VEMO_PLAYER_STATE_STOPPED;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case kNumber:
            return index.row() + 1;
        case kTitle:
            return TVEMOPlayerTexts::Shortened(
                track->Title().empty() ? track->FileName().stem().string() : track->Title(),
                kMaxTitleChars);
        case kLength:
            return TVEMOPlayerTexts::FormatLength(track->Seconds());
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return Present(*track)
                   ? QString::fromStdString(track->File())
                   : texts_.Get("FileMissing").arg(QString::fromStdString(track->File()));
    case Qt::FontRole: {
        // Playback is simulated, so a missing file still plays: italic tells it, not grey.
        const bool missing = !Present(*track);
        // An empty variant leaves the view's own font in use. A track that both plays and is
        // missing gets bold italics.
        if (!playing && !missing)
            return {};
        QFont font;
        font.setBold(playing);
        font.setItalic(missing);
        return font;
    }
    case Qt::DecorationRole:
        if (playing && index.column() == kNumber)
            return QApplication::style()->standardIcon(
                player_.GetState() == VEMO_PLAYER_STATE_PLAYING ? QStyle::SP_MediaPlay
                                                                : QStyle::SP_MediaPause);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() != kTitle)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant TVEMOPlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kNumber:
        return texts_.Get("ColumnNumber");
    case kTitle:
        return texts_.Get("ColumnTitle");
    case kLength:
        return texts_.Get("ColumnLength");
    default:
        return {};
    }
}

void TVEMOPlaylistModel::Refresh() {
    const int rows = playlist_.GetItemCount();
    if (rows != rows_) {
        beginResetModel();
        // The new count must be set between the begin and end calls, since views query the model
        // again when the reset ends.
        rows_ = rows;
        // The keys are track addresses, which may no longer belong to a track once rows have come
        // or gone.
        present_.clear();
        endResetModel();
    } else if (rows_ > 0) {
        // Both corners are inclusive: 5 rows repaint (0, 0) to (4, 2). An empty table is skipped
        // because it has no last row to name.
        emit dataChanged(index(0, 0), index(rows_ - 1, kColumnCount - 1));
    }
}

void TVEMOPlaylistModel::Retranslate() {
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}
