// The undo and redo history of a note's text: every change made to the
// text, told as it happens, kept in steps as the user undoes them, and the
// edits that take the text one step back or forward again.
//
// A step is what one action of the user changed: a run of typing (up to a
// line break, or up to a word after the blank that ends the one before), a
// run of deleting with Backspace or Delete (cut the same way), a paste, a
// drop, a cut, a selection typed over. Edits told between BeginAction and
// EndAction are one action; an edit told outside them is one by itself.
// The history keeps the newest kMaxSteps steps, and drops the oldest while
// the characters it keeps pass kMaxChars.
#pragma once

#include <wx/string.h>

#include <deque>
#include <vector>

class TextHistory
{
public:
    static constexpr size_t kMaxSteps = 1000;
    static constexpr size_t kMaxChars = 8 * 1024 * 1024;

    // One change of the text: at character position `pos`, `removed` gave
    // way to `inserted`.
    struct Edit
    {
        long pos = 0;
        wxString removed;
        wxString inserted;
        bool operator==(const Edit& o) const
        {
            return pos == o.pos && removed == o.removed && inserted == o.inserted;
        }
    };

    // Around the edits of one action of the user. Pairs may nest; the
    // outermost pair counts.
    void BeginAction();
    void EndAction();
    // What changed in the text, as it happened. Any change drops the steps
    // that Redo would have brought back.
    void Inserted(long pos, const wxString& text);
    void Removed(long pos, const wxString& text);
    // The text changed from `before` to `after` as a whole: one step of
    // what lies between their common head and tail.
    void Replaced(const wxString& before, const wxString& after);
    // The next edit starts a step of its own, even when it goes on typing
    // where the last one stopped.
    void Seal();

    bool CanUndo() const { return !_undo.empty(); }
    bool CanRedo() const { return !_redo.empty(); }
    // The edits that take the text back before the last step, or forward
    // again through the last step undone, to apply in their order; empty
    // when there is none. The step moves to the other side.
    std::vector<Edit> Undo();
    std::vector<Edit> Redo();
    void Clear();

    // Applies `edits` to `text`; false, with `text` as it was, when one of
    // them does not fit it (what it removes is not there).
    static bool Apply(wxString& text, const std::vector<Edit>& edits);
    // Where the caret goes after `edits`: the end of the last one's
    // insertion.
    static long CaretAfter(const std::vector<Edit>& edits);

private:
    // What run of keys a step can go on with: typing (its last edit typed
    // one character), or removing one character at a time, backwards
    // (Backspace) or forwards (Delete), or either while one is removed.
    enum class Run
    {
        None,
        Typing,
        Removing,
        Backspace,
        Delete
    };
    struct Step
    {
        std::vector<Edit> edits;
        Run run = Run::None;
        size_t chars = 0;
    };

    void _record(Edit edit);
    void _finishAction();
    bool _merge(const Step& step);
    void _push(std::deque<Step>& side, Step step);
    void _trim();

    std::deque<Step> _undo;
    std::deque<Step> _redo;
    // The action under way: how deep its pairs are, and its edits.
    int _depth = 0;
    Step _action;
    // The last step may take more of its run.
    bool _open = false;
    size_t _chars = 0;
};
