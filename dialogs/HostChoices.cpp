// The host's playlists and audio files as the dialogs offer them.
#include "dialogs/HostChoices.h"

#include "host/ApiWrappers.h"
#include "host/api/apiFileManager.h"
#include "host/api/apiPlaylists.h"

#include <QComboBox>
#include <QSignalBlocker>

// Asks the host's services for what the dialogs offer: the loaded playlists, the mask filter for
// audio files and the test of one file name. Each function queries its service afresh and keeps
// nothing between calls, so a missing service only yields an empty or negative answer.
void LoadHostPlaylists(QComboBox& list) {
    // Restores the signals on every way out, including the early return below. A caller that
    // reacts to the selection must update itself afterwards.
    const QSignalBlocker quiet(&list);
    list.clear();
    TComPtr<IVEMOServicePlaylistManager> manager;
    if (!QueryService(manager))
        return;
    const int32_t count = manager->GetLoadedPlaylistCount();
    for (int32_t i = 0; i < count; ++i) {
        TComPtr<IVEMOPlaylist> playlist;
        TComPtr<IVEMOPropertyList> properties;
        if (VEMOFailed(manager->GetLoadedPlaylist(i, playlist.Put())) || !playlist ||
            VEMOFailed(properties.QueryFrom(playlist.Get())))
            continue;
        // Rows can differ from the host's indexes: if playlist 1 of 0 to 2 is skipped, playlist 2
        // lands in row 1. The identifier carried as data tells them apart.
        list.addItem(
            QString::fromStdString(PropListGetString(properties.Get(), VEMO_PLAYLIST_PROPID_NAME)),
            QString::fromStdString(PropListGetString(properties.Get(), VEMO_PLAYLIST_PROPID_ID)));
    }
    list.setCurrentIndex(list.count() > 0 ? 0 : -1);
}

QString AudioFileFilter(const QString& label) {
    TComPtr<IVEMOServiceFileFormats> formats;
    TComPtr<IVEMOString> masks;
    QString text;
    // The file dialog separates masks by spaces, so "*.mp3;*.ogg" with the label "Audio" becomes
    // "Audio (*.mp3 *.ogg)".
    if (QueryService(formats) &&
        VEMOSucceeded(formats->GetFormats(VEMO_FILEFORMATS_AUDIO, masks.Put())))
        text = QString::fromStdString(StringToText(masks.Get())).replace(u';', u' ');
    return label + QStringLiteral(" (") + text + u')';
}

bool IsSupportedAudioFile(const QString& fileName) {
    TComPtr<IVEMOServiceFileFormats> formats;
    return QueryService(formats) &&
           VEMOSucceeded(formats->IsSupported(MakeString(fileName.toStdString()).Get(),
                                              VEMO_FILEFORMATS_AUDIO));
}
