// The undo and redo history of a note's text, fed as the text control
// feeds it: an action for every key typed, pasted text or removed run.
#include "note/model/TextHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// A text as a text control edits it, telling the history what it does.
struct Editor
{
    wxString text;
    long caret = 0;
    TextHistory history;

    // Each character gets an action of its own, as separate key presses would, so whether keys
    // join into one step is left to the history. The history is told the offset first, while the
    // caret still stands where the character will go.
    void Type(const wxString& typed)
    {
        for (wxUniChar c : typed) {
            history.BeginAction();
            history.Inserted(caret, wxString(c));
            text.insert(static_cast<size_t>(caret), 1, c);
            ++caret;
            history.EndAction();
        }
    }
    // Typing over the selection [from, to): the first key replaces it.
    void TypeOver(long from, long to, const wxString& typed)
    {
        // The outer action holds both the removal and the first key, whose own action from Type
        // nests inside it. Over "abc" in "one abc two", Remove(4, 7) puts the caret at 4 and "x"
        // goes in there; "y" and "z" follow as plain typing at 5 and 6. One undo is expected to
        // bring the whole selection back.
        history.BeginAction();
        Remove(from, to);
        Type(typed.Left(1));
        history.EndAction();
        Type(typed.Mid(1));
    }
    // Hands the text over in a single Inserted call, which is all that sets a paste apart from the
    // same characters typed.
    void Paste(const wxString& pasted)
    {
        history.BeginAction();
        history.Inserted(caret, pasted);
        text.insert(static_cast<size_t>(caret), pasted);
        caret += static_cast<long>(pasted.length());
        history.EndAction();
    }
    // The caret must be at least `times`, since nothing here stops at the start of the text.
    // Remove moves the caret back, so the history sees positions that fall by one.
    void Backspace(int times)
    {
        for (int i = 0; i < times; ++i) {
            history.BeginAction();
            Remove(caret - 1, caret);
            history.EndAction();
        }
    }
    // The caret stays where it is, so each removal is reported at the same position. The text must
    // hold at least `times` characters after the caret.
    void Delete(int times)
    {
        for (int i = 0; i < times; ++i) {
            history.BeginAction();
            Remove(caret, caret + 1);
            history.EndAction();
        }
    }
    // Opens no action; callers wrap it in one, which lets TypeOver and others join it with an
    // insertion.
    void Remove(long from, long to)
    {
        // The removed text has to be read before the erase, as the history needs it to put it
        // back.
        history.Removed(from, text.Mid(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
        caret = from;
    }
    bool Undo() { return Replay(history.Undo()); }
    bool Redo() { return Replay(history.Redo()); }
    // False means either that there was nothing to replay or that the edits did not fit; in both
    // cases the caret stays as it was. The loops that walk the history end on this result.
    bool Replay(const std::vector<TextHistory::Edit>& edits)
    {
        if (edits.empty() || !TextHistory::Apply(text, edits))
            return false;
        caret = TextHistory::CaretAfter(edits);
        return true;
    }
    // The texts that undoing step after step gives, down to the first.
    std::vector<wxString> UndoAll()
    {
        // The text before the first undo is not in the list. Nothing is dropped from the history,
        // so a test can redo all the steps afterwards.
        std::vector<wxString> texts;
        while (Undo())
            texts.push_back(text);
        return texts;
    }
};

} // namespace

// A blank belongs to the step of the word typed or deleted just before it, so the direction
// matters. Delete over "one two" takes "one " and then "two", and the first undo gives "two".
// Backspace takes "two" with the blank and then "one", and the first undo gives "one".
TEST(TextHistory, StepsAreWhatAnEditorUndoesAtOnce)
{
    struct Case
    {
        const char* what;
        wxString start;
        long caret;
        std::function<void(Editor&)> edit;
        wxString edited;
        // After each undo, down to the start.
        std::vector<wxString> undone;
    } cases[] = {
        {"a typed word with its blank, then the next word",
         "",
         0,
         [](Editor& e) { e.Type("hello world"); },
         "hello world",
         {"hello ", ""}},
        {"blanks after a word and an ideographic space join it",
         "",
         0,
         [](Editor& e) {
             // The literal is split because a hex escape takes in every hex digit that follows:
             // "\x80cd" would be read as one escape, too large for a char.
             e.Type(wxString::FromUTF8("ab  \xe3\x80\x80"
                                       "cd"));
         },
         wxString::FromUTF8("ab  \xe3\x80\x80"
                            "cd"),
         {wxString::FromUTF8("ab  \xe3\x80\x80"), ""}},
        {"a line break is a step of its own",
         "",
         0,
         [](Editor& e) { e.Type("ab\ncd"); },
         "ab\ncd",
         {"ab\n", "ab", ""}},
        {"typing somewhere else starts a step",
         "",
         0,
         [](Editor& e) {
             e.Type("abc");
             // The history is not told that the caret moved. It can tell only from the positions:
             // after "abc" the next key would be at 3, but "x" comes at 0.
             e.caret = 0;
             e.Type("xy");
         },
         "xyabc",
         {"abc", ""}},
        {"Backspace over two words",
         "one two",
         7,
         [](Editor& e) { e.Backspace(7); },
         "",
         {"one", "one two"}},
        {"Delete over two words",
         "one two",
         0,
         [](Editor& e) { e.Delete(7); },
         "",
         {"two", "one two"}},
        {"typing then Backspace are two runs",
         "",
         0,
         [](Editor& e) {
             e.Type("abc");
             e.Backspace(2);
         },
         "a",
         {"abc", ""}},
        {"a paste is one step, and ends the typing before it",
         "",
         0,
         [](Editor& e) {
             // "gh" starts at 6, right where the paste ended, and still must not join it: three
             // undos are expected.
             e.Type("ab");
             e.Paste("cdef");
             e.Type("gh");
         },
         "abcdefgh",
         {"abcdef", "ab", ""}},
        {"a selection typed over, with the rest typed",
         "one abc two",
         4,
         [](Editor& e) { e.TypeOver(4, 7, "xyz"); },
         "one xyz two",
         {"one abc two"}},
        {"an input method's conversion is one step",
         "",
         0,
         [](Editor& e) {
             e.Type("a");
             e.Paste(wxString::FromUTF8("\xe6\x97\xa5\xe6\x9c\xac"));
         },
         wxString::FromUTF8("a\xe6\x97\xa5\xe6\x9c\xac"),
         {"a", ""}},
        {"everything selected and deleted",
         "all of it\nand more",
         0,
         [](Editor& e) {
             e.history.BeginAction();
             e.Remove(0, static_cast<long>(e.text.length()));
             e.history.EndAction();
         },
         "",
         {"all of it\nand more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Editor e;
        // Set directly, so the history knows nothing of the start text and undoing ends there.
        e.text = c.start;
        e.caret = c.caret;
        c.edit(e);
        EXPECT_EQ(e.text, c.edited);
        EXPECT_EQ(e.UndoAll(), c.undone);
        // UndoAll also stops when edits do not fit, so this makes sure that it stopped because no
        // step was left.
        EXPECT_FALSE(e.history.CanUndo());
    }
}

TEST(TextHistory, RedoGoesForwardUntilANewEditDropsWhatWasUndone)
{
    Editor e;
    e.Type("ab ");
    e.Paste("cd");
    e.Type("ef");
    ASSERT_EQ(e.text, "ab cdef");
    EXPECT_FALSE(e.history.CanRedo());

    // The steps are "ab ", "cd" and "ef"; the two undos take back "ef" and then the paste.
    ASSERT_TRUE(e.Undo());
    ASSERT_TRUE(e.Undo());
    EXPECT_EQ(e.text, "ab ");
    EXPECT_EQ(e.caret, 3) << "where the step undone began";
    ASSERT_TRUE(e.Redo());
    EXPECT_EQ(e.text, "ab cd");
    EXPECT_EQ(e.caret, 5) << "after what came back";
    EXPECT_TRUE(e.history.CanRedo());

    // Typing after an undo is a step of its own and drops the redo side.
    ASSERT_TRUE(e.Undo());
    // "x" goes in at 3, directly behind the typed "ab ", and would look like more of that run if
    // the undo between them did not count.
    e.Type("x");
    EXPECT_EQ(e.text, "ab x");
    EXPECT_FALSE(e.history.CanRedo());
    EXPECT_FALSE(e.Redo());
    EXPECT_EQ(e.UndoAll(), (std::vector<wxString>{"ab ", ""}));
    // Everything comes back, step by step.
    EXPECT_TRUE(e.Redo());
    EXPECT_EQ(e.text, "ab ");
    EXPECT_TRUE(e.Redo());
    EXPECT_EQ(e.text, "ab x");
    EXPECT_FALSE(e.Redo());
}

TEST(TextHistory, TypingAfterUndoOrASealNeverJoinsTheStepBefore)
{
    Editor e;
    e.Type("abc");
    e.history.Seal();
    // "def" starts at 3, where "abc" ended, so only the seal keeps the two apart.
    e.Type("def");
    EXPECT_EQ(e.UndoAll(), (std::vector<wxString>{"abc", ""}));

    // Redone, the step takes no more typing.
    e.Redo();
    e.Redo();
    e.Type("g");
    EXPECT_EQ(e.UndoAll(), (std::vector<wxString>{"abcdef", "abc", ""}));
}

TEST(TextHistory, ActionsNestAndAStrayEndChangesNothing)
{
    Editor e;
    // Were this end counted, the begins and ends below would no longer balance.
    e.history.EndAction();
    e.history.BeginAction();
    e.history.BeginAction();
    e.Paste("ab");
    e.history.EndAction();
    EXPECT_FALSE(e.history.CanUndo()) << "the outer action is still under way";
    EXPECT_TRUE(e.history.Undo().empty());
    e.Paste("cd");
    e.history.EndAction();
    // Both pastes lie within the outer action, so a single undo removes "abcd".
    EXPECT_EQ(e.UndoAll(), std::vector<wxString>{""});
}

TEST(TextHistory, AWholeTextReplacedIsWhatChangedInIt)
{
    struct Case
    {
        wxString before;
        wxString after;
        // An edit gives a position, the text standing there and the text to put in its place. The
        // start that both texts share is matched first: from "aaa" to "aa" the lost "a" is at 2,
        // not at 0. Equal texts leave no step.
        std::vector<TextHistory::Edit> undo;
    } cases[] = {
        {"abc", "abXc", {{2, "X", ""}}},
        {"aaa", "aa", {{2, "", "a"}}},
        {"", "new", {{0, "new", ""}}},
        {"old", "", {{0, "", "old"}}},
        {"one two", "one 2 two", {{4, "2 ", ""}}},
        {"abc", "xyz", {{0, "xyz", "abc"}}},
        {"same", "same", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.before + " -> " + c.after).ToStdString());
        TextHistory h;
        h.Replaced(c.before, c.after);
        const std::vector<TextHistory::Edit> undo = h.Undo();
        EXPECT_EQ(undo, c.undo);
        wxString text = c.after;
        // Applying an empty list succeeds, as the case of equal texts shows, although
        // Editor::Replay reports it as false.
        EXPECT_TRUE(TextHistory::Apply(text, undo));
        EXPECT_EQ(text, c.before);
    }
}

TEST(TextHistory, EditsThatDoNotFitTheTextAreNotApplied)
{
    wxString text = "abc";
    // An edit must find the text it names: here "b" stands at 1. The next one runs past the end,
    // and the third starts beyond it; position 3, the end itself, would do.
    EXPECT_FALSE(TextHistory::Apply(text, {{1, "x", ""}}));
    EXPECT_FALSE(TextHistory::Apply(text, {{2, "cd", ""}}));
    EXPECT_FALSE(TextHistory::Apply(text, {{4, "", "x"}}));
    EXPECT_FALSE(TextHistory::Apply(text, {{0, "a", ""}, {5, "", "x"}}))
        << "a later edit that misses leaves the first undone too";
    EXPECT_EQ(text, "abc");
    // Each edit counts from the text that the one before it left: "abc" becomes "abcd", then "ab"
    // gives way to "x".
    EXPECT_TRUE(TextHistory::Apply(text, {{3, "", "d"}, {0, "ab", "x"}}));
    EXPECT_EQ(text, "xcd");
}

// Any edits at all: undoing step by step goes back through every text
// the history saw between steps, and redoing forward again.
TEST(TextHistory, UndoAndRedoWalkBackAndForthThroughEveryState)
{
    // The fixed seed gives the same numbers on each run, so a round that fails can be run again.
    std::mt19937 random(11);
    const wxString letters = wxString::FromUTF8("ab \n\xe6\x9c\xa8");
    for (int round = 0; round < 40; ++round) {
        Editor e;
        e.text = "start text";
        e.caret = static_cast<long>(random() % (e.text.length() + 1));
        std::set<wxString> seen{e.text};
        for (int op = 0; op < 60; ++op) {
            const long length = static_cast<long>(e.text.length());
            e.caret = std::min(e.caret, length);
            switch (random() % 6) {
            case 0:
            case 1:
                e.Type(wxString(letters[random() % letters.length()]));
                break;
            case 2:
                if (e.caret > 0)
                    e.Backspace(1);
                break;
            case 3:
                if (e.caret < length)
                    e.Delete(1);
                break;
            case 4: {
                // The range may be empty, and so may the paste. An action that changed nothing
                // must leave no empty step, or the walk back would stop there, short of the start
                // text.
                const long from = static_cast<long>(random() % (length + 1));
                const long to = from + static_cast<long>(random() % (length - from + 1));
                e.history.BeginAction();
                e.Remove(from, to);
                e.Paste(letters.Mid(random() % 3, random() % 4));
                e.history.EndAction();
                break;
            }
            default:
                e.caret = static_cast<long>(random() % (length + 1));
                if (random() % 2)
                    e.history.Seal();
                break;
            }
            // Taken only after a whole operation. The text between the removal and the paste of
            // case 4 is not noted, so an undo that stops halfway through an action shows up unless
            // that text also occurred otherwise.
            seen.insert(e.text);
        }
        // Walk back and record; each state must be one the text had.
        std::vector<wxString> back{e.text};
        while (e.Undo())
            back.push_back(e.text);
        ASSERT_EQ(back.back(), "start text") << "round " << round;
        for (const wxString& state : back)
            EXPECT_TRUE(seen.count(state)) << "a text never had: " << state << ", round " << round;
        std::vector<wxString> forth{e.text};
        while (e.Redo())
            forth.push_back(e.text);
        // `back` runs from the newest text to the oldest and `forth` the other way; both include
        // the two ends.
        std::reverse(forth.begin(), forth.end());
        EXPECT_EQ(forth, back) << "round " << round;
    }
}

TEST(TextHistory, KeepsTheNewestStepsWithinItsLimits)
{
    Editor e;
    const size_t extra = 5;
    // Pastes do not join, so each makes one step, five more than are kept.
    for (size_t i = 0; i < TextHistory::kMaxSteps + extra; ++i)
        e.Paste("x\n");
    size_t undone = 0;
    while (e.Undo())
        ++undone;
    EXPECT_EQ(undone, TextHistory::kMaxSteps);
    // The five oldest pastes can no longer be undone, so their text is what remains.
    wxString kept;
    for (size_t i = 0; i < extra; ++i)
        kept += "x\n";
    EXPECT_EQ(e.text, kept) << "the oldest steps are gone";

    // Two pastes together past the characters kept: the older goes.
    Editor big;
    // One half fits within the limit but two do not: with a limit of 1000 each would have 501
    // characters, 1002 together.
    const wxString half(wxUniChar('y'), TextHistory::kMaxChars / 2 + 1);
    big.Paste(half);
    big.Paste(half);
    EXPECT_TRUE(big.Undo());
    EXPECT_EQ(big.text, half);
    EXPECT_FALSE(big.Undo());
}
