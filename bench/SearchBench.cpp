// A keystroke in the palette's search field with many notes: the words
// matched against every note's folded text (with the texts folded already,
// and folded anew), and the narrowing of the real palette's tree, on the X
// server, until the tree has been drawn.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/WxBench.h"
#include "note/model/NoteSearch.h"
#include "note/store/NoteStore.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "palette/MyFrame.h"
#include "palette/MyTreeCtrl.h"
#include "ui/Labels.h"

namespace {
using wxbench::Pump;

// Texts of a few lines, Japanese and English, a word of each set chosen by
// the note's number: "milk" is in one note of 10, "kiwi" in one of 1000,
// "メモ" in every note.
std::string NoteText(int i)
{
    static const char* const kFirst[] = {"買い物", "Meeting", "電話", "Ideas", "レシピ"};
    static const char* const kItems[] = {"milk",  "eggs",  "bread", "rice", "tea",
                                         "apple", "lemon", "soap",  "salt", "miso"};
    std::string text = std::string(kFirst[i % 5]) + " メモ " + std::to_string(i) + "\n";
    text += std::string(kItems[i % 10]) + " と " + kItems[(i / 10) % 10] + "、";
    text += i % 1000 == 7 ? "kiwi" : "banana";
    text += "\nカタカナ と ひらがな の 行、ｈａｌｆ ａｎｄ ｆｕｌｌ width\nlast line";
    return text;
}

constexpr int kNotes = 10000;
const char* const kQueries[] = {"milk", "kiwi", "メモ", "milk eggs"};

// The matcher alone: the words of a query against every note's text,
// folded once before the timing.
void BM_MatchKeystroke(benchmark::State& state)
{
    const char* query = kQueries[state.range(0)];
    std::vector<std::string> texts;
    for (int i = 0; i < kNotes; ++i)
        texts.push_back(NoteText(i));
    NoteSearch search;
    const NoteSearch::Words warm = NoteSearch::WordsOf("x");
    for (int i = 0; i < kNotes; ++i)
        search.Matches(
            i, 0, [&] { return texts[i]; }, warm);
    size_t matches = 0;
    for (auto _ : state) {
        const NoteSearch::Words words = NoteSearch::WordsOf(query);
        matches = 0;
        for (int i = 0; i < kNotes; ++i)
            matches += search.Matches(
                i, 0, [&] { return texts[i]; }, words);
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetLabel(query);
}
BENCHMARK(BM_MatchKeystroke)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The first keystroke after every text changed: each text folded anew.
void BM_MatchFoldingAll(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < kNotes; ++i)
        texts.push_back(NoteText(i));
    NoteSearch search;
    unsigned version = 0;
    const NoteSearch::Words words = NoteSearch::WordsOf("milk");
    for (auto _ : state) {
        ++version;
        size_t matches = 0;
        for (int i = 0; i < kNotes; ++i)
            matches += search.Matches(
                i, version, [&] { return texts[i]; }, words);
        benchmark::DoNotOptimize(matches);
    }
}
BENCHMARK(BM_MatchFoldingAll)->Unit(benchmark::kMillisecond);

// The palette with 10000 stored notes (hidden, as most of a large store
// is), their items all made.
MyFrame* Palette()
{
    static MyFrame* palette = nullptr;
    if (palette)
        return palette;
    palette = new MyFrame(Labels::PaletteTitle(), wxPoint(50, 50), wxSize(300, 700));
    wxTheApp->SetTopWindow(palette);
    palette->Show(true);
    LoadedStore store;
    for (int i = 0; i < kNotes; ++i) {
        NoteRecord r;
        r.x = 100 + (i % 50) * 10;
        r.y = 100;
        r.w = 200;
        r.h = 150;
        r.clipHeight = 100;
        r.show = false;
        // Every tenth note holds the next two.
        r.parent = i % 10 == 1 || i % 10 == 2 ? i - (i % 10) : -1;
        store.notes.push_back(r);
        store.texts.push_back(wxString::FromUTF8(NoteText(i)));
    }
    NoteBoard::LoadTags(store);
    while (palette->GetTree()->IsFilling() || wxTheApp->HasPendingEvents())
        Pump();
    return palette;
}

// The field's text before and after a keystroke.
struct KeystrokeCase
{
    const char* before;
    const char* after;
};
const KeystrokeCase kKeystrokes[] = {
    {"", "m"},                                    // the first letter: every item made anew
    {"m", "mi"},                                  // fewer notes: items taken out
    {"kiw", "kiwi"},                              // the same 10 notes
    {"\xe3\x83\xa1", "\xe3\x83\xa1\xe3\x83\xa2"}, // メ to メモ: the same 10000 notes
    {"mi", "m"},                                  // a letter taken back: more notes, made anew
    {"milk", ""},                                 // emptied: every note again
};

// One keystroke in the field: the tree narrowed from the text before to
// the text after, and drawn. Items beyond the first few hundred come at idle time,
// after the timing (as for the notes of a large store at start), unless
// `untilFilled`.
void TreeKeystroke(benchmark::State& state, bool untilFilled)
{
    MyFrame* palette = Palette();
    MyTreeCtrl* tree = palette->GetTree();
    const KeystrokeCase& c = kKeystrokes[state.range(0)];
    const wxString before = wxString::FromUTF8(c.before);
    const wxString query = wxString::FromUTF8(c.after);
    for (auto _ : state) {
        state.PauseTiming();
        tree->SetFilter(before);
        while (tree->IsFilling())
            Pump();
        tree->Update();
        state.ResumeTiming();
        tree->SetFilter(query);
        tree->Update();
        while (untilFilled && tree->IsFilling())
            Pump();
    }
    state.counters["items"] = static_cast<double>(tree->GetCount());
    state.SetLabel((before + " -> " + query).utf8_string());
    tree->SetFilter(wxString());
    while (tree->IsFilling())
        Pump();
}
void BM_TreeKeystroke(benchmark::State& state)
{
    TreeKeystroke(state, false);
}
BENCHMARK(BM_TreeKeystroke)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The same until every item shown has been made (the loop runs between
// the slices, as it does for the user).
void BM_TreeKeystrokeFilled(benchmark::State& state)
{
    TreeKeystroke(state, true);
}
BENCHMARK(BM_TreeKeystrokeFilled)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
} // namespace

wxIMPLEMENT_APP_NO_MAIN(wxbench::App);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!wxbench::Start(argc, argv, wxLOG_Warning))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    for (Tag* tag : NoteBoard::Notes())
        tag->Close(true);
    while (!NoteBoard::Notes().IsEmpty())
        Pump();
    if (wxWindow* palette = wxTheApp->GetTopWindow())
        palette->Destroy();
    Pump();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
