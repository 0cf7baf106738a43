// Starting the program at login: an XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/mokurenp.desktop, by default under
// ~/.config) that runs the launcher the program was started through, or the
// program itself in its notes folder. Its presence is the setting.
#pragma once

#include <string>

namespace Autostart {

// Where the entry lives.
std::string EntryPath();
// Whether the entry is there.
bool IsOn();

// The entry's text for a command (the launcher, or the program) and the
// folder it starts in (empty: the launcher's own choice).
std::string EntryText(const std::string& command, const std::string& folder);

// Writes the entry, or removes it. False (with `error` set) when that did
// not work.
bool TurnOn(const std::string& command, const std::string& folder, std::string* error);
bool TurnOff(std::string* error);

} // namespace Autostart
