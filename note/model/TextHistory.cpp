/*
 * Turns reported edits into steps that can be undone and redone. An edit passes through _record
 * into _action, and _finishAction makes a step of it, which _merge joins to the newest undo step
 * or _push adds as a new one. _chars counts the characters held in both deques, so whatever adds
 * or drops a step must adjust it, while Undo and Redo only move steps across. The caller changes
 * the text itself, for instance by giving the returned edits to Apply.
 */
#include "note/model/TextHistory.h"

#include <algorithm>
#include <utility>

namespace {

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == 0x3000;
}

// A run of typing or deleting goes on with `next` after `prev` (the
// character it met last) unless that crosses a line break, or leaves the
// blanks after a word for the next word.
bool RunGoesOn(wxUniChar prev, wxUniChar next)
{
    if (prev == '\n' || next == '\n')
        return false;
    // Typing "cat dog" gives the steps "cat " and "dog": the blank joins the word before it, and
    // the "d" after it starts anew.
    return !(IsBlank(prev) && !IsBlank(next));
}

size_t CharsOf(const TextHistory::Edit& e)
{
    return e.removed.length() + e.inserted.length();
}

} // namespace

void TextHistory::BeginAction()
{
    ++_depth;
}

void TextHistory::EndAction()
{
    // Clear resets the depth even within an action, so the EndAction that follows it arrives here
    // with nothing to close.
    if (_depth == 0)
        return;
    if (--_depth == 0)
        _finishAction();
}

void TextHistory::Inserted(long pos, const wxString& text)
{
    if (!text.empty())
        _record(Edit{pos, wxString(), text});
}

void TextHistory::Removed(long pos, const wxString& text)
{
    if (!text.empty())
        _record(Edit{pos, text, wxString()});
}

void TextHistory::Replaced(const wxString& before, const wxString& after)
{
    size_t head = 0;
    const size_t shorter = std::min(before.length(), after.length());
    auto b = before.begin();
    auto a = after.begin();
    while (head < shorter && *b == *a) {
        ++head;
        ++b;
        ++a;
    }
    size_t tail = 0;
    auto rb = before.rbegin();
    auto ra = after.rbegin();
    // The tail may not reach into the head: "aa" to "aaa" has head 2, so tail stays 0 and one "a"
    // is inserted at 2. Without the bound the unsigned lengths below would wrap.
    while (tail < shorter - head && *rb == *ra) {
        ++tail;
        ++rb;
        ++ra;
    }
    const wxString removed = before.Mid(head, before.length() - head - tail);
    const wxString inserted = after.Mid(head, after.length() - head - tail);
    if (removed.empty() && inserted.empty())
        return;
    BeginAction();
    _record(Edit{static_cast<long>(head), removed, inserted});
    EndAction();
    Seal();
}

void TextHistory::Seal()
{
    _open = false;
}

void TextHistory::_record(Edit edit)
{
    // A new edit makes the undone steps unreachable, so their characters leave the count before
    // they are cleared.
    for (const Step& s : _redo)
        _chars -= s.chars;
    _redo.clear();
    if (_depth > 0) {
        _action.chars += CharsOf(edit);
        _action.edits.push_back(std::move(edit));
        return;
    }
    _action.chars = CharsOf(edit);
    _action.edits.push_back(std::move(edit));
    _finishAction();
}

void TextHistory::_finishAction()
{
    Step step = std::move(_action);
    // Moving copies the plain chars and run members, so the action is reset explicitly before any
    // return.
    _action = Step();
    if (step.edits.empty())
        return;
    const Edit& last = step.edits.back();
    // Only the last edit counts here, so a selection removed and one character typed over it in
    // one action can go on as typing.
    if (last.removed.empty() && last.inserted.length() == 1)
        step.run = Run::Typing;
    else if (step.edits.size() == 1 && last.inserted.empty() && last.removed.length() == 1)
        step.run = Run::Removing;
    if (_merge(step))
        return;
    _push(_undo, std::move(step));
    _open = true;
    _trim();
}

bool TextHistory::_merge(const Step& step)
{
    if (!_open || _undo.empty() || step.edits.size() != 1 || step.run == Run::None)
        return false;
    Step& top = _undo.back();
    Edit& prev = top.edits.back();
    const Edit& e = step.edits.front();
    if (step.run == Run::Typing) {
        if (top.run != Run::Typing ||
            e.pos != prev.pos + static_cast<long>(prev.inserted.length()) ||
            !RunGoesOn(prev.inserted.Last(), e.inserted[0]))
            return false;
        prev.inserted += e.inserted;
    } else if ((top.run == Run::Removing || top.run == Run::Backspace) && e.pos + 1 == prev.pos &&
               RunGoesOn(prev.removed[0], e.removed[0])) {
        prev.pos = e.pos;
        prev.removed = e.removed + prev.removed;
        top.run = Run::Backspace;
    } else if ((top.run == Run::Removing || top.run == Run::Delete) && e.pos == prev.pos &&
               RunGoesOn(prev.removed.Last(), e.removed[0])) {
        prev.removed += e.removed;
        top.run = Run::Delete;
    } else {
        return false;
    }
    top.chars += step.chars;
    _chars += step.chars;
    _trim();
    return true;
}

void TextHistory::_push(std::deque<Step>& side, Step step)
{
    _chars += step.chars;
    side.push_back(std::move(step));
}

void TextHistory::_trim()
{
    // The last step stays even when it alone exceeds kMaxChars, so a huge paste can still be
    // undone.
    while (_undo.size() + _redo.size() > 1 && (_undo.size() > kMaxSteps || _chars > kMaxChars)) {
        std::deque<Step>& side = _undo.empty() ? _redo : _undo;
        _chars -= side.front().chars;
        side.pop_front();
    }
}

std::vector<TextHistory::Edit> TextHistory::Undo()
{
    if (_depth > 0 || _undo.empty())
        return {};
    Step step = std::move(_undo.back());
    _undo.pop_back();
    std::vector<Edit> back;
    back.reserve(step.edits.size());
    // Each position holds only after the edits before it, so undoing runs backwards with the two
    // texts swapped.
    for (auto e = step.edits.rbegin(); e != step.edits.rend(); ++e)
        back.push_back(Edit{e->pos, e->inserted, e->removed});
    _redo.push_back(std::move(step));
    _open = false;
    return back;
}

std::vector<TextHistory::Edit> TextHistory::Redo()
{
    if (_depth > 0 || _redo.empty())
        return {};
    Step step = std::move(_redo.back());
    _redo.pop_back();
    std::vector<Edit> forth = step.edits;
    _undo.push_back(std::move(step));
    _open = false;
    return forth;
}

void TextHistory::Clear()
{
    _undo.clear();
    _redo.clear();
    _action = Step();
    _depth = 0;
    _open = false;
    _chars = 0;
}

bool TextHistory::Apply(wxString& text, const std::vector<Edit>& edits)
{
    // Edits go into a copy, so a later one that does not fit leaves the caller's text untouched.
    wxString result = text;
    for (const Edit& e : edits) {
        // The range is checked first because compare throws for a position past the end; the end
        // itself is valid, for appending.
        if (e.pos < 0 || static_cast<size_t>(e.pos) > result.length() ||
            result.compare(static_cast<size_t>(e.pos), e.removed.length(), e.removed) != 0)
            return false;
        result.replace(static_cast<size_t>(e.pos), e.removed.length(), e.inserted);
    }
    text = std::move(result);
    return true;
}

long TextHistory::CaretAfter(const std::vector<Edit>& edits)
{
    if (edits.empty())
        return 0;
    return edits.back().pos + static_cast<long>(edits.back().inserted.length());
}
