// Writes a note store of N notes for the start-up benchmark, through the
// program's own store code, so that the file format lives in one place.
//
//   mokurenp_make_store DIR N [--mixed] [--screen WIDTHxHEIGHT]
//       settings.txt and Tag<i>.txt in DIR (which must exist). All notes are
//       free and shown, spread over the screen; with --mixed every third note
//       lies in the take-in area of the free note just before it, and every
//       tenth note is hidden.
//   mokurenp_make_store --count DIR
//       prints how many notes DIR/settings.txt lists, as the program reads
//       them, and how many of them are nested and how many hidden:
//       "N NESTED HIDDEN".
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "note/NoteStore.h"
#include "note/StoreModel.h"
#include "note/StoreText.h"

namespace {
// The same text as the floor's frames hold.
wxString NoteText(int i)
{
    return wxString::Format("%d ", i) +
           wxString::FromUTF8(u8"メモ: 買い物\n牛乳とパン、卵を忘れずに\n") +
           "call back at 15:00 (ext. 1234)";
}

bool ParseCount(const char* text, int* value)
{
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || end == text || n < 0 || n > StoreModel::kMaxNotes)
        return false;
    *value = static_cast<int>(n);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: mokurenp_make_store DIR N [--mixed] [--screen WxH]\n"
                         "       mokurenp_make_store --count DIR\n");
    return 2;
}

std::vector<NoteRecord> Layout(int count, bool mixed, int screenW, int screenH)
{
    // A free note's place: a grid with small steps, so that thousands of
    // notes cover the screen rather than pile up in one corner.
    const int freeW = mixed ? 240 : 200;
    const int freeH = mixed ? 220 : 150;
    const int columns = std::max(1, (screenW - freeW) / 37);
    const int rows = std::max(1, (screenH - freeH) / 23);
    int freeIndex = 0;
    const auto freePlace = [&](NoteRecord& r) {
        r.x = (freeIndex % columns) * 37;
        r.y = ((freeIndex / columns) % rows) * 23;
        ++freeIndex;
    };

    std::vector<NoteRecord> notes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        NoteRecord& r = notes[static_cast<size_t>(i)];
        r.w = freeW;
        r.h = freeH;
        r.open = true;
        if (!mixed) {
            freePlace(r);
            continue;
        }
        r.show = i % 10 != 9;
        if (i % 3 != 2) {
            // A free note whose take-in area is open and large enough for a
            // small note.
            r.clipHeight = 110;
            freePlace(r);
            continue;
        }
        // Nested in the note just before, which is free: at the top left of
        // its take-in area, in screen positions.
        const NoteRecord& holder = notes[static_cast<size_t>(i - 1)];
        r.parent = i - 1;
        r.w = 140;
        r.h = 70;
        r.open = false;
        r.x = holder.x + 8;
        r.y = holder.y + holder.h - holder.clipHeight + 12;
    }
    return notes;
}

int Count(const wxString& dir)
{
    NoteStore store(std::string(dir.fn_str()));
    const std::vector<NoteRecord> notes = store.Load().notes;
    const auto nested = std::count_if(notes.begin(), notes.end(),
                                      [](const NoteRecord& r) { return r.parent >= 0; });
    const auto hidden =
        std::count_if(notes.begin(), notes.end(), [](const NoteRecord& r) { return !r.show; });
    std::printf("%zu %ld %ld\n", notes.size(), static_cast<long>(nested),
                static_cast<long>(hidden));
    return 0;
}

int Make(const wxString& dir, int count, bool mixed, int screenW, int screenH)
{
    StoreSnapshot snapshot;
    snapshot.hasPalette = true;
    snapshot.notes = Layout(count, mixed, screenW, screenH);
    for (int i = 0; i < count; ++i)
        snapshot.texts.push_back(
            std::make_shared<const std::string>(StoreText::Encode(NoteText(i))));
    NoteStore store(std::string(dir.fn_str()));
    std::string error;
    if (!store.Save(snapshot, &error)) {
        std::fprintf(stderr, "mokurenp_make_store: could not write the store: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    wxInitializer initializer;
    if (!initializer.IsOk()) {
        std::fprintf(stderr, "mokurenp_make_store: the toolkit did not start\n");
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--count") == 0)
        return Count(wxString::FromUTF8(argv[2]));
    if (argc < 3)
        return Usage();

    const wxString dir = wxString::FromUTF8(argv[1]);
    int count = 0;
    if (!ParseCount(argv[2], &count))
        return Usage();
    bool mixed = false;
    int screenW = 1920;
    int screenH = 1080;
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "--mixed") == 0) {
            mixed = true;
        } else if (std::strcmp(argv[a], "--screen") == 0 && a + 1 < argc) {
            if (std::sscanf(argv[++a], "%dx%d", &screenW, &screenH) != 2 || screenW <= 0 ||
                screenH <= 0)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (!wxFileName::DirExists(dir)) {
        std::fprintf(stderr, "mokurenp_make_store: no folder %s\n", argv[1]);
        return 1;
    }
    return Make(dir, count, mixed, screenW, screenH);
}
