#include "note/store/SyncConflicts.h"

#include <glib.h>

#include <regex>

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
    GChecksum* sum = g_checksum_new(G_CHECKSUM_MD5);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(name.data()),
                      static_cast<gssize>(name.size()));
    // The name ends before the bytes begin.
    g_checksum_update(sum, reinterpret_cast<const guchar*>(""), 1);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()),
                      static_cast<gssize>(bytes.size()));
    std::string uid = g_checksum_get_string(sum);
    g_checksum_free(sum);
    return uid;
}

} // namespace SyncConflicts
