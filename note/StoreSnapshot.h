// The whole note store as it stands at one moment, in values that need no
// window: taken on the GUI thread in a few milliseconds, and written to disk
// from any thread.
#pragma once

#include "note/StoreModel.h"

#include <memory>
#include <string>
#include <vector>
#include <wx/string.h>

struct StoreSnapshot
{
    // The folder that holds "settings.txt" and the text files.
    wxString folder;
    bool hasPalette = false;
    PaletteRecord palette;
    std::vector<NoteRecord> notes;
    // Each note's text file as bytes, index by index; shared with the notes,
    // which keep the bytes of an unchanged text from one save to the next.
    std::vector<std::shared_ptr<const std::string>> texts;

    // Writes the settings file (read back first, so that lines the program
    // does not know and entries of an earlier, larger store stay) and every
    // text file whose bytes differ on disk. False when the settings file
    // could not be written; a text file that fails is logged and the others
    // are still written.
    bool Write() const;
};
