// Time to save and to load the note store of 100 and 1000 notes, with real
// notes on the X server and real files in a temporary folder.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/StoreSaver.h"
#include "bench/WxBench.h"
#include "note/store/NoteStore.h"
#include "note/store/SettingsFormat.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagTextCtrl.h"

namespace {
using wxbench::Pump;

std::string Folder()
{
    return std::string(wxGetCwd().fn_str());
}

// The folder's one writer, as in the program.
NoteStore& Store()
{
    static NoteStore store(Folder());
    return store;
}

void CloseAll()
{
    for (Tag* tag : NoteBoard::Notes())
        tag->Close(true);
    while (!NoteBoard::Notes().IsEmpty())
        Pump();
}

void MakeNotes(int count)
{
    CloseAll();
    for (int i = 0; i < count; ++i) {
        auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
        tag->MoveTo(wxPoint(20 + (i * 7) % 1200, 20 + (i * 13) % 800));
        tag->SetText(wxString::Format("%d ", i) +
                     wxString::FromUTF8(u8"日本語のメモ\n二行目\nthird line"));
        tag->Show(true);
    }
    Pump();
}

void Save()
{
    NoteBoard::SaveTags(Store());
}

// Every file written anew: a text changed in every note.
void BM_SaveAllChanged(benchmark::State& state)
{
    MakeNotes(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Tag* tag : NoteBoard::Notes())
            tag->SetText(wxString::Format("round %d", ++round));
        state.ResumeTiming();
        Save();
    }
}

// The autosave after a change to one note: only that note's file differs.
void BM_SaveOneChanged(benchmark::State& state)
{
    MakeNotes(static_cast<int>(state.range(0)));
    Save();
    int round = 0;
    for (auto _ : state) {
        (*NoteBoard::Notes().begin())->SetText(wxString::Format("round %d", ++round));
        Save();
    }
}

// The part of a save that asks the notes for their state and text.
void BM_ReadNotes(benchmark::State& state)
{
    MakeNotes(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t bytes = 0;
        for (Tag* tag : NoteBoard::Notes())
            bytes += tag->GetText().length() + tag->GetNoteScreenRect().x;
        benchmark::DoNotOptimize(bytes);
    }
}

// The autosave after an edit of one note as the GUI thread feels it: the
// snapshot handed to the saver's thread. The write that follows (fsync
// included) is waited for outside the timing and shown as "write_ms".
void BM_AutosaveGuiThread(benchmark::State& state)
{
    MakeNotes(static_cast<int>(state.range(0)));
    StoreSaver::Start(nullptr, std::make_unique<NoteStore>(Folder()));
    StoreSaver::Get()->SaveNow();
    StoreSaver::Get()->WaitUntilWritten();
    int round = 0;
    std::chrono::duration<double, std::milli> writing{0};
    for (auto _ : state) {
        state.PauseTiming();
        (*NoteBoard::Notes().begin())->SetText(wxString::Format("round %d", ++round));
        state.ResumeTiming();
        StoreSaver::Get()->SaveNow();
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!StoreSaver::Get()->WaitUntilWritten())
            state.SkipWithError("the settings file was not written");
        writing += std::chrono::steady_clock::now() - start;
        state.ResumeTiming();
    }
    state.counters["write_ms"] = writing.count() / static_cast<double>(state.iterations());
    StoreSaver::Stop();
}

void BM_Load(benchmark::State& state)
{
    MakeNotes(static_cast<int>(state.range(0)));
    Save();
    CloseAll();
    for (auto _ : state) {
        NoteBoard::LoadTags(Store().Load());
        state.PauseTiming();
        CloseAll();
        state.ResumeTiming();
    }
}

// A store of hidden notes, as a large store mostly is, loaded and saved once
// through the saver (whose watch is then on the folder).
void LoadHiddenStore(int count)
{
    CloseAll();
    StoreSaver::Stop();
    // A folder of its own size: no texts left from a larger store.
    std::system(("rm -f '" + Folder() + "'/Tag*.txt '" + Folder() + "'/settings.txt").c_str());
    StoreSnapshot made;
    for (int i = 0; i < count; ++i) {
        NoteRecord r;
        r.x = (i * 7) % 1200;
        r.y = (i * 13) % 800;
        r.w = 200;
        r.h = 120;
        r.show = false;
        r.open = false;
        r.uid = SettingsFormat::NewUid();
        made.notes.push_back(r);
        made.texts.push_back(std::make_shared<const std::string>(
            std::to_string(i) + " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\nsecond line"));
    }
    NoteStore(Folder()).Save(made);
    auto store = std::make_unique<NoteStore>(Folder());
    NoteBoard::LoadTags(store->Load());
    StoreSaver::Start(nullptr, std::move(store));
    StoreSaver::Get()->SaveNow();
    StoreSaver::Get()->WaitUntilWritten();
    Pump();
}

// Writes a file beside the store's and renames it into place, as a sync tool
// delivers one.
void Deliver(const std::string& name, const std::string& bytes)
{
    const std::string temp = Folder() + "/.syncthing." + name + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    std::rename(temp.c_str(), (Folder() + "/" + name).c_str());
}

// What the GUI thread spends on taking in a change another machine made:
// the merge, the notes shown anew and the merged notes handed to the saver.
// Each round `deliver(round)` writes the change into the folder and answers
// the files the folder's watch names. The saver's thread reads the folder
// first (the changed files, and the files' identities), outside the timing,
// as "read_ms".
void RunTakeIns(benchmark::State& state,
                const std::function<std::vector<std::string>(int round)>& deliver)
{
    LoadHiddenStore(static_cast<int>(state.range(0)));
    std::chrono::duration<double, std::milli> reading{0};
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<std::string> names = deliver(round++);
        const auto start = std::chrono::steady_clock::now();
        StoreSaver::Get()->RequestTakeIn(&names);
        StoreSaver::Get()->WaitUntilWritten();
        reading += std::chrono::steady_clock::now() - start;
        state.ResumeTiming();
        if (!StoreSaver::Get()->TakeInRead())
            state.SkipWithError("nothing was taken in");
        state.PauseTiming();
        StoreSaver::Get()->WaitUntilWritten();
        state.ResumeTiming();
    }
    state.counters["read_ms"] = reading.count() / static_cast<double>(state.iterations());
    StoreSaver::Stop();
}

// One note's text changed elsewhere.
void BM_TakeInOneText(benchmark::State& state)
{
    RunTakeIns(state, [](int round) {
        const std::string name = "Tag" + std::to_string(round % 50) + ".txt";
        Deliver(name, "changed elsewhere " + std::to_string(round));
        return std::vector<std::string>{name};
    });
}

// The settings file changed elsewhere (one note moved).
void BM_TakeInSettings(benchmark::State& state)
{
    RunTakeIns(state, [](int round) {
        FILE* f = std::fopen((Folder() + "/settings.txt").c_str(), "rb");
        std::string settings;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            settings.append(buffer, n);
        std::fclose(f);
        const std::string key = "Tag1.y=";
        const size_t at = settings.find(key) + key.size();
        settings.replace(at, settings.find('\r', at) - at, std::to_string(100 + round % 300));
        Deliver("settings.txt", settings);
        return std::vector<std::string>{"settings.txt"};
    });
}

BENCHMARK(BM_SaveAllChanged)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneChanged)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AutosaveGuiThread)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNotes)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TakeInOneText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeInSettings)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

wxIMPLEMENT_APP_NO_MAIN(wxbench::App);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!wxbench::Start(argc, argv, wxLOG_Warning))
        return 2;
    char folder[] = "/tmp/mokurenp-bench-XXXXXX";
    if (!mkdtemp(folder) || !wxSetWorkingDirectory(folder))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    CloseAll();
    std::system((std::string("rm -rf '") + folder + "'").c_str());
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
