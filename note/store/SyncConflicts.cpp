#include "note/store/SyncConflicts.h"

#include <regex>

#include "note/store/SettingsFormat.h"

namespace SyncConflicts {

std::string OriginalOf(const std::string& name)
{
    // The name before the tool's mark, and the extension after it.
    static const std::regex syncthing(R"(^(.+)\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}(\.[^.]+)?$)");
    static const std::regex cloud(R"(^(.+) \((?:[^()]+'s )?conflicted copy[^()]*\)(\.[^.]+)?$)");
    std::smatch match;
    if (std::regex_match(name, match, syncthing) || std::regex_match(name, match, cloud))
        return match.str(1) + match.str(2);
    return std::string();
}

std::string UidOf(const std::string& name, const std::string& bytes)
{
    // The name ends before the bytes begin.
    std::string seed = name;
    seed.push_back('\0');
    return SettingsFormat::UidFrom(seed + bytes);
}

} // namespace SyncConflicts
