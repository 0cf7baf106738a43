// What a note's text history costs without a display: a key typed into a
// long note (each key an action of its own, as the text view tells it), a
// long paste undone and redone, and a whole long text replaced from
// elsewhere (the common head and tail found).
#include <benchmark/benchmark.h>

#include "note/model/TextHistory.h"

namespace {

// A long note: 2 Mi characters in lines of Japanese and Latin words.
wxString LongText()
{
    wxString line = wxString::FromUTF8("\xe6\x9c\xa8\xe8\x93\xae note words ") + "\n";
    wxString text;
    while (text.length() < 2 * 1024 * 1024)
        text += line;
    return text;
}

void BM_TypeAKey(benchmark::State& state)
{
    TextHistory history;
    long pos = 1024 * 1024;
    for (auto _ : state) {
        history.BeginAction();
        history.Inserted(pos++, "a");
        history.EndAction();
    }
    benchmark::DoNotOptimize(history.CanUndo());
}
BENCHMARK(BM_TypeAKey);

void BM_UndoAndRedoAPasteOfALongText(benchmark::State& state)
{
    const wxString text = LongText();
    TextHistory history;
    history.BeginAction();
    history.Inserted(0, text);
    history.EndAction();
    for (auto _ : state) {
        benchmark::DoNotOptimize(history.Undo());
        benchmark::DoNotOptimize(history.Redo());
    }
}
BENCHMARK(BM_UndoAndRedoAPasteOfALongText)->Unit(benchmark::kMillisecond);

void BM_ALongTextChangedInTheMiddle(benchmark::State& state)
{
    const wxString before = LongText();
    wxString after = before;
    after[after.length() / 2] = 'X';
    TextHistory history;
    for (auto _ : state)
        history.Replaced(before, after);
}
BENCHMARK(BM_ALongTextChangedInTheMiddle)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
