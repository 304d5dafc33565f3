// The notices the stand-in player raises itself, and the host's words for every notice.
#pragma once

#include <string>

class TVEMOLocalizationService;
struct TBRXNotice;

// Keys of the host's own notices, beside the runtime's BRXNoticeKeys; their texts are in the
// "Notices" section of the language files too.
namespace VEMOHostNoticeKeys {
// args: the folder.
inline constexpr const char* PluginFolderMissing = "PluginFolderMissing";
// args: the playlist file or folder.
inline constexpr const char* PlaylistSourceMissing = "PlaylistSourceMissing";
} // namespace VEMOHostNoticeKeys

// The notice in the current language: the text of "Notices\<key>" with "%1", "%2", ... taken
// by its arguments in order (an argument's own text is left as it is); the notice's English
// text when the language has no text for the key.
std::string NoticeText(const TVEMOLocalizationService& localization, const TBRXNotice& notice);
