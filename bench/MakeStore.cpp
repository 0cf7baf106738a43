// Writes a note store of N notes for the start-up benchmark, through the
// program's own store code, so that the file format lives in one place.
//
//   mokurenp_make_store DIR N [--mixed | --chain | --hidden | --sparse]
//                       [--screen WIDTHxHEIGHT]
//       settings.txt and Tag<i>.txt in DIR (which must exist). All notes are
//       free and shown, spread over the screen; with --mixed every third note
//       lies in the take-in area of the free note just before it, and every
//       tenth note is hidden; with --chain note 0 is free and every other note
//       lies in the open take-in area of the note before it; with --hidden
//       all are free but only every tenth note (0, 10, 20, ...) is shown, each
//       where the free store of that many notes puts its notes; --sparse is
//       --hidden with only every hundredth note shown.
//   mokurenp_make_store --count DIR
//       prints how many notes DIR/settings.txt lists, as the program reads
//       them, and how many of them are nested and how many hidden:
//       "N NESTED HIDDEN".
//   mokurenp_make_store --list DIR
//       prints every note of DIR as the program reads it, one a line in the
//       order of the store: "UID X Y W H PARENT SHOW OPEN TEXT", PARENT the
//       index of the holder or -1, SHOW and OPEN 1 or 0, TEXT with every
//       backslash, line break, return and tab written as \\, \n, \r, \t.
#include <wx/filename.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "note/store/NoteStore.h"
#include "note/store/SettingsFormat.h"
#include "note/store/StoreText.h"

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
    if (!end || *end != '\0' || end == text || n < 0 || n > SettingsFormat::kMaxNotes)
        return false;
    *value = static_cast<int>(n);
    return true;
}

int Usage()
{
    std::fprintf(stderr, "usage: mokurenp_make_store DIR N "
                         "[--mixed | --chain | --hidden | --sparse] [--screen WxH]\n"
                         "       mokurenp_make_store --count DIR\n"
                         "       mokurenp_make_store --list DIR\n");
    return 2;
}

enum class Kind
{
    Free,
    Mixed,
    Chain,
    Hidden
};

// A chain: note 0 free near the top left corner, every other note in the
// take-in area of the one before it, every take-in area open. The first
// notes shrink, each holding the next one whole, so that the chain starts as
// boxes within boxes; then every note is 200x200 and shows the top of the
// next one in its take-in area.
void ChainLayout(std::vector<NoteRecord>& notes, int screenW, int screenH)
{
    // The upper pane of every note, with the note's border: as high as a new
    // note's.
    const int upper = 100;
    const int minW = 200;
    const int minH = 200;
    int w = std::max(minW, std::min(screenW - 40, 440));
    int h = std::max(minH, std::min(screenH - 40, 520));
    int x = 20;
    int y = 20;
    for (size_t i = 0; i < notes.size(); ++i) {
        NoteRecord& r = notes[i];
        r.parent = static_cast<int>(i) - 1;
        r.open = true;
        r.w = w;
        r.h = h;
        r.clipHeight = h - upper;
        // Screen positions, as stored for nested notes too; beyond what
        // X11 coordinates reach the place stays at the limit, and the
        // program puts such a note at the top of its holder's take-in area.
        r.x = std::min(x, SettingsFormat::kMaxCoord);
        r.y = std::min(y, SettingsFormat::kMaxCoord);
        // The next note: at the top left of this one's take-in area, small
        // enough to fit into it while that is large enough.
        x += 8;
        y += h - r.clipHeight + 12;
        w -= 24;
        h -= upper + 30;
        if (h < minH || w < minW) {
            w = minW;
            h = minH;
        }
    }
}

// `shownEvery`: for a hidden store, which notes show (0, k, 2k, ...).
std::vector<NoteRecord> Layout(int count, Kind kind, int shownEvery, int screenW, int screenH)
{
    std::vector<NoteRecord> notes(static_cast<size_t>(count));
    if (kind == Kind::Chain) {
        ChainLayout(notes, screenW, screenH);
        return notes;
    }

    // A free note's place: a grid with small steps, so that thousands of
    // notes cover the screen rather than pile up in one corner.
    const bool mixed = kind == Kind::Mixed;
    const int freeW = mixed ? 240 : 200;
    const int freeH = mixed ? 220 : 150;
    const int columns = std::max(1, (screenW - freeW) / 37);
    const int rows = std::max(1, (screenH - freeH) / 23);
    const auto place = [&](NoteRecord& r, int gridIndex) {
        r.x = (gridIndex % columns) * 37;
        r.y = ((gridIndex / columns) % rows) * 23;
    };
    int freeIndex = 0;
    const auto freePlace = [&](NoteRecord& r) { place(r, freeIndex++); };

    for (int i = 0; i < count; ++i) {
        NoteRecord& r = notes[static_cast<size_t>(i)];
        r.w = freeW;
        r.h = freeH;
        r.open = true;
        if (kind == Kind::Hidden) {
            // The shown ones stand where the free store of as many notes puts
            // its notes, so that both stores show notes at the same places.
            r.show = i % shownEvery == 0;
            place(r, r.show ? i / shownEvery : i);
            continue;
        }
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

int List(const wxString& dir)
{
    NoteStore store(std::string(dir.fn_str()));
    const LoadedStore loaded = store.Load();
    for (size_t k = 0; k < loaded.notes.size(); ++k) {
        const NoteRecord& r = loaded.notes[k];
        std::string text;
        const wxScopedCharBuffer utf8 =
            k < loaded.texts.size() ? loaded.texts[k].utf8_str() : wxScopedCharBuffer();
        for (const char* c = utf8.data(); c && *c; ++c) {
            switch (*c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                text += *c;
            }
        }
        std::printf("%s %d %d %d %d %d %d %d %s\n", r.uid.c_str(), r.x, r.y, r.w, r.h, r.parent,
                    r.show ? 1 : 0, r.open ? 1 : 0, text.c_str());
    }
    return 0;
}

int Make(const wxString& dir, int count, Kind kind, int shownEvery, int screenW, int screenH)
{
    StoreSnapshot snapshot;
    snapshot.hasPalette = true;
    snapshot.notes = Layout(count, kind, shownEvery, screenW, screenH);
    // As the program writes its notes: each with an identity.
    for (NoteRecord& r : snapshot.notes)
        r.uid = SettingsFormat::NewUid();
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
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return List(wxString::FromUTF8(argv[2]));
    if (argc < 3)
        return Usage();

    const wxString dir = wxString::FromUTF8(argv[1]);
    int count = 0;
    if (!ParseCount(argv[2], &count))
        return Usage();
    Kind kind = Kind::Free;
    // At most one of --mixed, --chain, --hidden and --sparse.
    const auto setKind = [&kind](Kind k) {
        if (kind != Kind::Free)
            return false;
        kind = k;
        return true;
    };
    int shownEvery = 10;
    int screenW = 1920;
    int screenH = 1080;
    for (int a = 3; a < argc; ++a) {
        if (std::strcmp(argv[a], "--mixed") == 0) {
            if (!setKind(Kind::Mixed))
                return Usage();
        } else if (std::strcmp(argv[a], "--chain") == 0) {
            if (!setKind(Kind::Chain))
                return Usage();
        } else if (std::strcmp(argv[a], "--hidden") == 0 || std::strcmp(argv[a], "--sparse") == 0) {
            if (!setKind(Kind::Hidden))
                return Usage();
            shownEvery = std::strcmp(argv[a], "--hidden") == 0 ? 10 : 100;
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
    return Make(dir, count, kind, shownEvery, screenW, screenH);
}
