/*
 * Matches file names against two conflict-mark patterns to recover the original name, hashes
 * nothing itself but seeds an identity from name and bytes, and builds names in the second
 * pattern's form.
 */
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
    // An extension group that took no part yields an empty string, so a name without extension
    // works too.
    if (std::regex_match(name, match, syncthing) || std::regex_match(name, match, cloud))
        return match.str(1) + match.str(2);
    return std::string();
}

std::string UidOf(const std::string& name, const std::string& bytes)
{
    // The name ends before the bytes begin.
    std::string seed = name;
    // Keeps "a" + "bc" and "ab" + "c" from giving one seed.
    seed.push_back('\0');
    return SettingsFormat::UidFrom(seed + bytes);
}

std::string CopyName(const std::string& original, const std::string& machine,
                     const std::string& when, int n)
{
    // A leading dot starts no extension: ".rc" is all stem.
    const size_t dot = original.rfind('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? original : original.substr(0, dot);
    const std::string ext = stem.size() == original.size() ? std::string() : original.substr(dot);
    std::string mark = "(";
    if (!machine.empty())
        mark += machine + "'s ";
    mark += "conflicted copy";
    if (!when.empty())
        mark += " " + when;
    // Counting starts at zero, so n = 1 writes " 2".
    if (n > 0)
        mark += " " + std::to_string(n + 1);
    return stem + " " + mark + ")" + ext;
}

} // namespace SyncConflicts
