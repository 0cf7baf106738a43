// The whole note store as it stands at one moment, in values that need no
// window: taken on the GUI thread in a few milliseconds, and written to disk
// from any thread (see NoteStore::Save).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "note/StoreModel.h"

struct StoreSnapshot
{
    bool hasPalette = false;
    PaletteRecord palette;
    std::vector<NoteRecord> notes;
    // Each note's text file as bytes, index by index; shared with the notes,
    // which keep the bytes of an unchanged text from one save to the next.
    std::vector<std::shared_ptr<const std::string>> texts;
};
