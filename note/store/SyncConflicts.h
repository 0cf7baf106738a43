// The copies that sync tools leave beside a file that changed on two
// machines at once, under a name of their own: Syncthing's
// "<name>.sync-conflict-<date>-<time>-<device>.<ext>", Nextcloud's
// "<name> (conflicted copy <date> <time>).<ext>" and Dropbox's
// "<name> (<who>'s conflicted copy <date>).<ext>".
#pragma once

#include <string>

namespace SyncConflicts {

// The name of the file that `name` is a conflict copy of ("Tag3.txt" for
// "Tag3.sync-conflict-20261217-120000-ABCDEFG.txt"), or empty when it is
// none.
std::string OriginalOf(const std::string& name);

// The identity of the note that a conflict copy named `name` holding
// `bytes` becomes: the same on every machine that takes the copy in, so
// that they make one note of it, not one each.
std::string UidOf(const std::string& name, const std::string& bytes);

// The name under which this program keeps what it found at `original` in
// the very moment it replaced it (another machine's file that a sync tool
// delivered after the program last looked): "<name> (<machine>'s conflicted
// copy <when>).<ext>", with " <n>" after `when` from the second on. A name
// OriginalOf knows.
std::string CopyName(const std::string& original, const std::string& machine,
                     const std::string& when, int n);

} // namespace SyncConflicts
