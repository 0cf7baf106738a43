// The settings file as its lines: "key=value" entries that the program reads
// and writes, and every other line kept byte for byte where it stood.
//
// The file is flat: a line that looks like a group header ("[name]"), a
// comment, a line without "=" or with an empty key is not an entry and is
// carried through unchanged, so that nothing a user or another program put
// into the file is lost, and nothing in it can hide the entries after it.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class SettingsFile
{
public:
    SettingsFile() = default;

    // Lines end in LF or CR LF; the last line needs no line end.
    static SettingsFile Parse(const std::string& bytes);

    // The value of the last line that sets `key`, trimmed; false when no
    // line sets it.
    bool Get(const std::string& key, std::string* value) const;
    // Changes the line that sets `key`, or adds a line after the last entry
    // (at the top when there is none).
    void Set(const std::string& key, const std::string& value);

    // Every key that some line sets, in the order of the lines.
    std::vector<std::string> Keys() const;

    // The whole file, every line ending in CR LF.
    std::string Bytes() const;

private:
    struct Line
    {
        std::string text;
        // Empty for a line that is not an entry.
        std::string key;
        std::string value;
    };

    std::vector<Line> _lines;
    std::unordered_map<std::string, size_t> _lineOf;
    // One past the last entry line; 0 when there is none.
    size_t _afterLastEntry = 0;
};
