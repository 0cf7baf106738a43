/*
 * Splits the bytes of a settings file into lines, indexes the entries by key, and joins the lines
 * again after lookups and changes. Parse fills the line list and the index, Get and Set find a
 * line through the index, and ForEachKey and Bytes walk the list alone. The index holds positions
 * in the list, so a change must leave the position of every entry as it was.
 */
#include "note/store/SettingsFile.h"

#include <algorithm>

namespace {
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// [begin, end) of `s` without the blanks at either end.
void Trim(const std::string& s, size_t* begin, size_t* end)
{
    // The start moves first, so a range of blanks alone ends up empty at its old end and the
    // second loop then has nothing to do.
    while (*begin < *end && IsBlank(s[*begin]))
        ++*begin;
    while (*end > *begin && IsBlank(s[*end - 1]))
        --*end;
}
} // namespace

SettingsFile::Line SettingsFile::Line::Entry(const std::string& key, const std::string& value)
{
    // keyBegin stays 0. "TagCount=12" gets keyLength 8, valueBegin 9 and valueLength 2, and 8 + 1
    // + 2 is the whole text, so AsSet holds.
    Line line;
    line.text = key + "=" + value;
    line.keyLength = static_cast<unsigned>(key.size());
    line.valueBegin = static_cast<unsigned>(key.size() + 1);
    line.valueLength = static_cast<unsigned>(value.size());
    return line;
}

bool SettingsFile::Line::Says(const std::string& value) const
{
    return text.compare(valueBegin, valueLength, value) == 0;
}

SettingsFile SettingsFile::Parse(const std::string& bytes)
{
    SettingsFile file;
    // A store of thousands of notes has a line for each of their values:
    // room for them all at once.
    const auto lines = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    file._lines.reserve(lines);
    file._lineOf.reserve(lines);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        // A CR counts as part of the line end, also on a last line without LF. "a=1\r\nb=2" clears
        // the flag at its second line, as Bytes would add a CR LF there.
        const bool cr = end > start && bytes[end - 1] == '\r';
        file._bytesAsParsed = file._bytesAsParsed && cr && end < bytes.size();
        if (cr)
            --end;
        Line line;
        line.text = bytes.substr(start, end - start);
        const std::string& t = line.text;
        size_t first = 0;
        while (first < t.size() && IsBlank(t[first]))
            ++first;
        // The first "=" divides the line, so "a=b=c" has the value "b=c".
        const size_t eq = t.find('=');
        const bool comment = first < t.size() && (t[first] == '#' || t[first] == ';');
        const bool group = first < t.size() && t[first] == '[';
        if (!comment && !group && eq != std::string::npos) {
            // " x = 10 " has its first non-blank at 1 and "=" at 3: the key becomes [1, 2) and the
            // value [5, 7).
            size_t keyBegin = first, keyEnd = eq, valueBegin = eq + 1, valueEnd = t.size();
            Trim(t, &keyBegin, &keyEnd);
            Trim(t, &valueBegin, &valueEnd);
            line.keyBegin = static_cast<unsigned>(keyBegin);
            line.keyLength = static_cast<unsigned>(keyEnd - keyBegin);
            line.valueBegin = static_cast<unsigned>(valueBegin);
            line.valueLength = static_cast<unsigned>(valueEnd - valueBegin);
        }
        if (line.IsEntry()) {
            // Must run before the push, while size() is still this line's number. A repeated key
            // overwrites the earlier number, so the last line wins and the earlier one stays in
            // the file.
            file._lineOf[line.Key()] = file._lines.size();
            file._afterLastEntry = file._lines.size() + 1;
        }
        file._lines.push_back(std::move(line));
        start = next;
    }
    return file;
}

bool SettingsFile::Get(const std::string& key, std::string* value, bool* asSet) const
{
    const auto found = _lineOf.find(key);
    if (found == _lineOf.end())
        return false;
    const Line& line = _lines[found->second];
    *value = line.text.substr(line.valueBegin, line.valueLength);
    if (asSet)
        *asSet = line.AsSet();
    return true;
}

void SettingsFile::Set(const std::string& key, const std::string& value)
{
    const auto found = _lineOf.find(key);
    if (found != _lineOf.end()) {
        // A line that says so already stays as it is (a store of thousands
        // of notes sets every entry at each save).
        Line& line = _lines[found->second];
        // "x = 5" says 5 but has blanks, so setting 5 still rewrites it as "x=5".
        if (line.Says(value) && line.AsSet())
            return;
        // Replaced in place, the line keeps its number and the index stays right.
        line = Line::Entry(key, value);
        _bytesAsParsed = false;
        return;
    }
    Line line = Line::Entry(key, value);
    // Only lines that are not entries follow the insertion point, so no
    // entry's line number changes.
    const size_t at = _afterLastEntry;
    _lines.insert(_lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    // New keys keep the order in which they are set: in an empty file the first goes to 0, the
    // next to 1.
    _lineOf[key] = at;
    _afterLastEntry = at + 1;
    _bytesAsParsed = false;
}

// A key on two lines is visited twice. The view points into the line's text, so the visitor must
// copy what it keeps and must not call Set meanwhile.
void SettingsFile::ForEachKey(const std::function<void(std::string_view key)>& visit) const
{
    for (const Line& line : _lines)
        if (line.IsEntry())
            visit(std::string_view(line.text).substr(line.keyBegin, line.keyLength));
}

std::string SettingsFile::Bytes() const
{
    // Two bytes a line for CR LF. The sum must be exact, because the loop below writes through a
    // bare pointer.
    size_t size = 0;
    for (const Line& line : _lines)
        size += line.text.size() + 2;
    // Copied into place: a store of thousands of notes has a hundred
    // thousand lines.
    std::string bytes(size, '\0');
    char* out = bytes.data();
    for (const Line& line : _lines) {
        out = std::copy(line.text.begin(), line.text.end(), out);
        *out++ = '\r';
        *out++ = '\n';
    }
    return bytes;
}
