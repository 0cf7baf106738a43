// Time of the release that ends a drag: the registry is sorted by depth and
// the open take-in areas are searched from the deepest note, with real notes
// on the X server. The dragged note is released from its holder before each
// drop, outside the timing.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdlib>

#include "bench/WxBench.h"
#include "note/window/NoteBoard.h"
#include "note/window/Tag.h"
#include "note/window/TagClipPanel.h"

namespace {
using wxbench::Pump;

Tag* NewNote(const wxPoint& pos, const wxSize& size)
{
    auto* tag = new Tag(nullptr, wxEmptyString, wxDefaultPosition);
    tag->SetNoteSize(size);
    tag->MoveTo(pos);
    tag->Show(true);
    return tag;
}

// `held` notes in one holder, plus one free note dropped on its area.
void BM_DropOnCrowdedArea(benchmark::State& state)
{
    const int held = static_cast<int>(state.range(0));
    Tag* holder = NewNote(wxPoint(50, 50), wxSize(400, 200));
    holder->SetOpen(true);
    holder->SetNoteSize(wxSize(900, 900));
    Pump();
    const wxPoint area = Tag::WindowToScreen(holder->GetClipPanel(), wxPoint(0, 0));
    for (int i = 0; i < held; ++i)
        holder->Takein(NewNote(area + wxPoint((i % 30) * 25, (i / 30) * 25), wxSize(120, 70)));
    Tag* dragged = NewNote(area + wxPoint(300, 300), wxSize(120, 70));
    Pump();
    for (auto _ : state) {
        state.PauseTiming();
        if (dragged->GetParent())
            holder->Discharge(dragged);
        Pump();
        state.ResumeTiming();
        wxMouseEvent release(wxEVT_LEFT_UP);
        dragged->GetEventHandler()->ProcessEvent(release);
        benchmark::DoNotOptimize(dragged->GetParent());
    }
    if (dragged->GetParent() != holder)
        state.SkipWithError("the drop did not nest the note");
    holder->Close(true);
    dragged->Close(true);
    while (!NoteBoard::Notes().IsEmpty())
        Pump();
}
BENCHMARK(BM_DropOnCrowdedArea)->Arg(10)->Arg(300)->Unit(benchmark::kMicrosecond);

// One step of a drag with 300 other notes about: what the note does on each
// motion (reads the pointer from the X server and moves to it), then the
// events that follow until the loop is idle. Arg 0 drags a free note beside
// a holder of 300; arg 1 drags the holder itself, its 300 notes moving with it.
void BM_DragStep(benchmark::State& state)
{
    const bool dragHolder = state.range(0) == 1;
    Tag* holder = NewNote(wxPoint(50, 50), wxSize(400, 200));
    holder->SetOpen(true);
    holder->SetNoteSize(wxSize(900, 900));
    Pump();
    const wxPoint area = Tag::WindowToScreen(holder->GetClipPanel(), wxPoint(0, 0));
    for (int i = 0; i < 300; ++i)
        holder->Takein(NewNote(area + wxPoint((i % 30) * 25, (i / 30) * 25), wxSize(120, 70)));
    Tag* single = NewNote(wxPoint(1000, 100), wxSize(200, 120));
    Tag* dragged = dragHolder ? holder : single;
    Pump();
    const wxPoint start = dragged->GetScreenPosition();
    int step = 0;
    for (auto _ : state) {
        const wxPoint pointer = wxGetMousePosition();
        benchmark::DoNotOptimize(pointer);
        ++step;
        dragged->MoveTo(start + wxPoint(step % 200, step % 100));
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
    }
    holder->Close(true);
    single->Close(true);
    while (!NoteBoard::Notes().IsEmpty())
        Pump();
}
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace

wxIMPLEMENT_APP_NO_MAIN(wxbench::App);

int main(int argc, char** argv)
{
    if (!wxbench::Start(argc, argv, wxLOG_FatalError))
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
