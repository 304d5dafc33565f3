// The host's words for notices.
#include "HostNotices.h"

#include "Localization.h"

#include "runtime/base/Notices.h"

// Builds a notice's text in one left-to-right pass over the looked-up format, so a "%2" inside an
// argument is not expanded again.
std::string NoticeText(const TVEMOLocalizationService& localization, const TBRXNotice& notice) {
    const std::optional<std::string> format = localization.Lookup("Notices\\" + notice.key);
    if (!format)
        return notice.text;
    std::string text;
    text.reserve(format->size());
    for (size_t i = 0; i < format->size(); ++i) {
        const char c = (*format)[i];
        // A character below '0' wraps to a huge number and fails the range check, so "%%1" gives
        // "%" and then the first argument.
        const size_t number =
            i + 1 < format->size() ? static_cast<size_t>((*format)[i + 1] - '0') : 0;
        if (c == '%' && number >= 1 && number <= 9) {
            // With one argument, "%2" adds nothing but is still skipped.
            if (number <= notice.args.size())
                text += notice.args[number - 1];
            ++i;
        } else {
            text += c;
        }
    }
    return text;
}
