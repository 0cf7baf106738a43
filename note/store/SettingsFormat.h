// The settings file as plain values: every key with its default, read with
// its bounds, and written in the store's order. Kept apart from the windows
// so that every bad value can be checked without a display.
#pragma once

#include <string>
#include <vector>

#include "note/model/NoteGeometry.h"
#include "note/store/SettingsFile.h"

// The palette's place, size and visibility; -1 for a width or height keeps
// the size the palette's layout gave it.
struct PaletteRecord
{
    int x = 50;
    int y = 50;
    int w = -1;
    int h = -1;
    bool show = true;
};

// One note as the settings file holds it. Positions are screen positions,
// also for nested notes; the height includes an open take-in area.
struct NoteRecord
{
    int x = 0;
    int y = 0;
    int w = 400;
    int h = 400;
    // Height of the take-in area including the sash.
    int clipHeight = 50;
    bool show = true;
    bool open = true;
    // Index of the holding note, or -1 for a free note.
    int parent = -1;
    bool stayOnTop = false;
    // The note's identity, the same on every machine that shares the folder
    // and for as long as the note lives: 32 hexadecimal digits, or empty for
    // a note that has none yet (written without the entry).
    std::string uid;

    bool operator==(const NoteRecord& o) const;
};

// How the stored notes were counted, for the log and the user.
struct NoteCount
{
    // The notes to create, and the stored index of each (its entries'
    // prefix and its text file's number).
    std::vector<int> indices;
    // "TagCount" was missing, not a number or negative, and the notes were
    // recovered from the entries and text files that are there.
    bool recovered = false;
    // The stored count when it was larger than what is there: indices
    // beyond the last one with an entry or a text file are not created.
    int claimed = -1;
};

class SettingsFormat
{
public:
    // More notes than this would take the machine minutes of window
    // creation; a larger count is cut down to it.
    static constexpr int kMaxNotes = 10000;
    // X11 keeps window coordinates and sizes in 16 bits.
    static constexpr int kMaxCoord = 32000;
    static constexpr int kMaxExtent = 16000;
    // How far apart notes that were recovered without a place are put.
    static constexpr int kRecoveredStep = 30;

    // A decimal integer: an optional minus sign and digits, nothing else,
    // within the range of int.
    static bool ParseInt(const std::string& text, int* value);
    static int ReadInt(const SettingsFile& settings, const std::string& key, int defaultValue);

    // `asWritten`, when given and true, turns false unless the entries read
    // are all there as the writing below writes them (so that writing the
    // record read would change no line).
    static PaletteRecord ReadPalette(const SettingsFile& settings, bool* asWritten = nullptr);
    static void WritePalette(SettingsFile& settings, const PaletteRecord& palette);

    // Which notes the store holds. `textIndices` are the numbers of the
    // text files in the folder. A note is created for every index below
    // "TagCount" up to the last one that has an entry or a text file; when
    // "TagCount" cannot be used, for every index that has either.
    static NoteCount CountNotes(const SettingsFile& settings, const std::vector<int>& textIndices);
    // The records of the counted notes, in their order; every value lies
    // within its bounds and every parent index names one of them. An
    // identity that is not one, or that an earlier note has already (a
    // folder copied into another), is read as none.
    static std::vector<NoteRecord> ReadNotes(const SettingsFile& settings, const NoteCount& count,
                                             bool* asWritten = nullptr);
    // Both at once, for a store without text files.
    static std::vector<NoteRecord> ReadNotes(const SettingsFile& settings);
    // "TagCount" and every note's entries. Entries of higher indices from an
    // earlier, larger store stay as they are.
    static void WriteNotes(SettingsFile& settings, const std::vector<NoteRecord>& notes);

    // A new note identity: 128 random bits as 32 hexadecimal digits.
    static std::string NewUid();
    // Whether `text` is an identity as NewUid makes them.
    static bool IsUid(const std::string& text);
    // An identity that follows from `seed` alone (its MD5), for what every
    // machine must name alike: a note of a store written without
    // identities (seeded with its place in the store and its text), a note
    // made of a sync tool's conflict copy.
    static std::string UidFrom(const std::string& seed);
    // The identity of the note at `index` of a store that gave it none,
    // whose text file holds `text`: the same on every machine that reads
    // the same store, so that two machines taking such a store up at once
    // name its notes alike.
    static std::string StoredUid(int index, const std::string& text);

    // "settings.txt".
    static const char* const kSettingsName;
    // "Tag<index>.txt".
    static std::string TextFileName(int index);
    // The index of a text file's name, or -1 when the name is not one.
    static int TextFileIndex(const std::string& name);
};
