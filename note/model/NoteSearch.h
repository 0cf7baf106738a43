// Finding notes by what they say: a query of words against each note's whole
// text. Texts and words are compared in one folded form, so that case,
// full-width and half-width forms, and hiragana and katakana do not matter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class NoteSearch
{
public:
    // The words of a query, each folded.
    using Words = std::vector<std::string>;

    // `utf8` in the form that is compared: Unicode NFKC (full-width letters
    // and digits become plain ones, half-width katakana full-width ones,
    // the ideographic space a plain space), case folded, katakana as
    // hiragana.
    static std::string Fold(std::string_view utf8);
    // The folded words of a query, split at any white space (the
    // ideographic space too); none for a query of spaces only.
    static Words WordsOf(std::string_view query);
    // Whether a folded text holds every word; a query without words is
    // held by every text.
    static bool HoldsAll(std::string_view folded, const Words& words);

    // Whether the note `id` holds every word. Its folded text is made once
    // for each `version` of its text (a number that changes with every
    // change of the text); only then is `text` asked for the text.
    bool Matches(long id, unsigned version, const std::function<std::string()>& text,
                 const Words& words);
    // Folds the text of the note `id` now, unless it is kept for this
    // version already (to spare a keystroke that work).
    void Prepare(long id, unsigned version, const std::function<std::string()>& text)
    {
        _foldedText(id, version, text);
    }
    // Forgets the folded text of a note that is gone.
    void Forget(long id) { _folded.erase(id); }
    // Forgets every note but those of `ids`.
    void KeepOnly(const std::unordered_set<long>& ids);
    // How many notes have their folded text kept.
    size_t Kept() const { return _folded.size(); }

private:
    const std::string& _foldedText(long id, unsigned version,
                                   const std::function<std::string()>& text);

    struct Entry
    {
        unsigned version;
        std::string folded;
    };
    std::unordered_map<long, Entry> _folded;
};
