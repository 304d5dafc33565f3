// What the dialogs offer to choose from the host: its loaded playlists and its audio files.
#pragma once

#include <QString>

class QComboBox;

// The host's loaded playlists, in its order, as items showing the display name (property 1)
// and carrying the unique identifier (property 4) as their data; the first is selected. A
// playlist that cannot be read is left out; without the playlist manager the list stays empty
// and nothing is selected. The list's signals are held back while it is filled.
void LoadHostPlaylists(QComboBox& list);

// The open-file filter for the files the host plays: `label` followed by the host's audio
// masks in parentheses; no masks without the file-formats service.
QString AudioFileFilter(const QString& label);

// The host's file-formats service knows `fileName` as an audio file (by its name); false
// without the service.
bool IsSupportedAudioFile(const QString& fileName);
