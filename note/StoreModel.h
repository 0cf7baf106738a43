// The settings file as plain values: every key with its default, read with
// its bounds, and written in the store's order. Kept apart from the windows
// so that every bad value can be checked without a display.
#pragma once

#include "note/NoteGeometry.h"

#include <memory>
#include <vector>
#include <wx/string.h>

class wxConfigBase;
class wxFileConfig;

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

    bool operator==(const NoteRecord& o) const;
};

class StoreModel
{
public:
    // More notes than this would take the machine minutes of window
    // creation; a larger count is cut down to it.
    static constexpr int kMaxNotes = 10000;
    // A note's size hints.
    static constexpr int kMinWidth = 100;
    static constexpr int kMinHeight = 60;
    // X11 keeps window coordinates and sizes in 16 bits.
    static constexpr int kMaxCoord = 32000;
    static constexpr int kMaxExtent = 16000;
    // How much of a note brought back from outside every display shows.
    static constexpr int kVisibleReach = 60;

    // A decimal integer: an optional minus sign and digits, nothing else,
    // within the range of int.
    static bool ParseInt(const wxString& text, int* value);
    static int ReadInt(const wxConfigBase& config, const wxString& key, int defaultValue);
    static bool ReadBool(const wxConfigBase& config, const wxString& key, bool defaultValue);

    static PaletteRecord ReadPalette(const wxConfigBase& config);
    static void WritePalette(wxConfigBase& config, const PaletteRecord& palette);

    // Every stored note, index by index; empty when there is no store. Every
    // value lies within its bounds and every parent index names a note.
    static std::vector<NoteRecord> ReadNotes(const wxConfigBase& config);
    // "TagCount" and every note's entries. Entries of higher indices from an
    // earlier, larger store stay as they are.
    static void WriteNotes(wxConfigBase& config, const std::vector<NoteRecord>& notes);

    // "Tag<index>.txt".
    static wxString TextFileName(int index);

    // Reads the settings file at `path` into a configuration object that
    // never writes a file itself; a missing or unreadable file gives an empty
    // one, so that every key takes its default.
    static std::unique_ptr<wxFileConfig> OpenSettings(const wxString& path);
    // The whole settings file, lines ending in CR LF.
    static std::string SettingsBytes(const wxFileConfig& config);
    // Writes the settings file safely (see StoreFile::Write); false when the
    // old file had to stay.
    static bool SaveSettings(const wxFileConfig& config, const wxString& path);

    // `note` moved just far enough to show at least kVisibleReach pixels
    // each way (or all of it, when smaller) on the nearest display; unchanged
    // when any part of it lies on a display, or when there are no displays.
    static NoteGeometry::Rect BringIntoView(const NoteGeometry::Rect& note,
                                            const std::vector<NoteGeometry::Rect>& displays);
};
