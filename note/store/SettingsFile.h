// The settings file as its lines: "key=value" entries that the program reads
// and writes, and every other line kept byte for byte where it stood.
//
// The file is flat: a line that looks like a group header ("[name]"), a
// comment, a line without "=" or with an empty key is not an entry and is
// carried through unchanged, so that nothing a user or another program put
// into the file is lost, and nothing in it can hide the entries after it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class SettingsFile
{
public:
    SettingsFile() = default;

    // Lines end in LF or CR LF; the last line needs no line end.
    static SettingsFile Parse(const std::string& bytes);

    // The value of the last line that sets `key`, trimmed; false when no
    // line sets it. `asSet` (when given) tells whether that line is exactly
    // "key=value", as Set writes it.
    bool Get(const std::string& key, std::string* value, bool* asSet = nullptr) const;
    // Changes the line that sets `key`, or adds a line after the last entry
    // (at the top when there is none).
    void Set(const std::string& key, const std::string& value);

    // Every key that some line sets, in the order of the lines.
    void ForEachKey(const std::function<void(std::string_view key)>& visit) const;

    // The whole file, every line ending in CR LF.
    std::string Bytes() const;
    // Whether Bytes() gives the bytes the lines were parsed from (every line
    // of them ended in CR LF) while no Set changed a line.
    bool BytesAsParsed() const { return _bytesAsParsed; }

private:
    // A line, and where its key and value lie in it, trimmed (a store of
    // thousands of notes has a line for each of their values: one string
    // a line).
    struct Line
    {
        std::string text;
        // keyLength 0 for a line that is not an entry.
        unsigned keyBegin = 0, keyLength = 0;
        unsigned valueBegin = 0, valueLength = 0;

        static Line Entry(const std::string& key, const std::string& value);
        std::string Key() const { return text.substr(keyBegin, keyLength); }
        bool IsEntry() const { return keyLength > 0; }
        bool Says(const std::string& value) const;
        // Exactly "key=value", as Set writes it: no blanks around either.
        bool AsSet() const { return text.size() == keyLength + 1 + valueLength; }
    };

    std::vector<Line> _lines;
    std::unordered_map<std::string, size_t> _lineOf;
    // One past the last entry line; 0 when there is none.
    size_t _afterLastEntry = 0;
    bool _bytesAsParsed = true;
};
