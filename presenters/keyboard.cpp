/*
 * Builds and strips the "&" marks of access keys, and picks the letter of each control.
 * WithAccessKey marks the first letter of the text that matches the key, whatever its case, or
 * adds "(&X)" after the text. WithoutAccessKey turns marked text back into what is shown.
 * AccessKey and StartAccessKey map a control, and the window's mode, to its letter, where 0 means
 * the control has no key.
 */
#include "presenters/keyboard.h"

#include "gpslog/message_catalogue.h"

namespace kvd {
namespace {

// ASCII only: other bytes, such as the parts of a UTF-8 Japanese character, pass through unchanged
// and so never match a key letter.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Doubled(std::string_view text) {
    std::string out;
    for (const char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

}  // namespace

std::string WithAccessKey(std::string_view text, char key, uint16_t langId) {
    if (key == 0) return Doubled(text);
    const char wanted = Upper(key);
    if (langId != kLangIdJapanese) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (Upper(text[at]) != wanted) continue;
            // The mark goes before the matched letter, which keeps its own case. For example,
            // "Save" with key 'a' becomes "S&ave".
            return Doubled(text.substr(0, at)) + "&" + Doubled(text.substr(at));
        }
    }
    // The key is always written upper case, so "Log" with key 'f' and no 'f' in the text becomes
    // "Log(&F)".
    return Doubled(text) + "(&" + std::string(1, wanted) + ")";
}

std::string WithoutAccessKey(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '&') {
            out += text[at];
            continue;
        }
        // A lone "&" is dropped, including a trailing one. "&&" gives one "&", and the second is
        // skipped so it is not read as a mark.
        if (at + 1 < text.size() && text[at + 1] == '&') {
            out += '&';
            ++at;
        }
    }
    return out;
}

char AccessKey(TransferControl control, TransferWindowMode mode) {
    using enum TransferControl;
    const bool gpsLog = mode == ModeGpsLog;
    switch (control) {
        case PathLabel:
            return gpsLog ? 'F' : 'D';
        case SelectButton:
            return 'S';
        case GetButton:
            return gpsLog ? 'G' : 'U';
        case VoicePathLabel:
            return gpsLog ? 0 : 'T';
        case SelectVoiceButton:
            return gpsLog ? 0 : 'E';
        case UpdateVoiceButton:
            return gpsLog ? 0 : 'P';
        case ListLabel:
            return gpsLog ? 'L' : 0;
        case SelectAllLabel:
            return gpsLog ? 'A' : 0;
        case DeleteButton:
            return gpsLog ? 'D' : 0;
        default:
            return 0;
    }
}

char StartAccessKey(StartFocus control, TransferWindowMode buttonMode) {
    switch (control) {
        case StartFocus::ModeButton:
            // 'U' only for the update mode; any other mode gets 'G'.
            return buttonMode == ModeUpdate ? 'U' : 'G';
        case StartFocus::EndButton:
            return 'E';
        case StartFocus::Dialog:
            break;
    }
    return 0;
}

}  // namespace kvd
