// The keyboard of the desktop program's windows, for both front ends: the access key (Alt and
// a letter) of each button and field, where the start dialog's focus goes, and the button
// that Enter presses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "presenters/transfer_view.h"

namespace kvd {

// `text` with `key` marked as both toolkits mark it, "&" before the letter. In English the
// first letter of the text that is the key, in either case, is marked; where there is none,
// and always in Japanese, the key follows in brackets as Japanese programs write it:
// "保存フォルダ(&F)". A "&" of the text itself is doubled; key 0 only doubles them.
std::string WithAccessKey(std::string_view text, char key, uint16_t langId);

// What the user sees of a text marked by WithAccessKey: the marks gone, "&&" back to "&".
std::string WithoutAccessKey(std::string_view text);

// The access key of a transfer window's control in `mode`; 0 for none. Labels lend theirs to
// the field after them (the path edits, the list, the select-all box).
char AccessKey(TransferControl control, TransferWindowMode mode);

// The transfer window's Close button, which the window itself makes.
inline constexpr char kCloseAccessKey = 'C';

// The start dialog's controls that can take the focus.
enum class StartFocus { Dialog, ModeButton, EndButton };

// The start dialog's keys: the mode button's (by what it opens) and End's.
char StartAccessKey(StartFocus control, TransferWindowMode buttonMode);

// What Enter presses in the transfer window, when it is enabled: the get (or, in the update
// mode, the point data's upload). In the start dialog Enter presses the mode button.
inline constexpr TransferControl kTransferDefaultButton = TransferControl::GetButton;

}  // namespace kvd
