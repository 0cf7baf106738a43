// Every live note in one place: the registry, in creation order; where the
// store keeps each note; the listener told of every change that the store
// keeps; the notes made from the store, and the store taken from the notes;
// and the notes whose destruction waits until the event under way is done.
// The saver, the palette and the shell ask the board, not the note windows.
#pragma once

#include <functional>
#include <string>

#include "note/model/TagRegistry.h"
#include "note/store/StoreSnapshot.h"
#include "note/store/Trash.h"

class NoteStore;
class Tag;
struct LoadedStore;

using TagList = TagRegistry<Tag>;

class NoteBoard
{
public:
    // Every live note.
    static const TagList& Notes();

    // Creates every note of `store`: each at its stored place, none shown
    // and without a window, then the nesting, then the visibility. Between
    // notes it asks `abandon`, and stops (answering false) once that says
    // so.
    static bool LoadTags(const LoadedStore& store, const std::function<bool()>& abandon = {});
    // The store as the notes hold it now, each note at its place, without
    // the notes on their way out. It takes the bytes kept from the last save
    // for the texts that have not changed since, so that taking it holds the
    // GUI thread only briefly; `fresh` reads every text from its control.
    static StoreSnapshot TakeSnapshot(bool fresh = false);
    // Writes a fresh snapshot at once.
    static bool SaveTags(NoteStore& store, std::string* error = nullptr);
    // Brings the notes to `store` (the folder's notes after a merge with
    // what changed elsewhere), note by note by identity: a note changed
    // there changes here, a new one is made, one that is not in `store` is
    // deleted, and each note takes the place in the store that `store`
    // gives it.
    static void TakeIn(const StoreSnapshot& store);

    // The notes deleted here, or deleted elsewhere and taken in, that can
    // come back. Part of every snapshot; made from the store by LoadTags.
    static const Trash& Bin();
    // Puts `tag` and every note it holds into the trash, as deleted now.
    static void Discard(Tag* tag);
    // Adds what `other` holds (another machine's trash), and drops the
    // notes that live again.
    static void TakeInTrash(const Trash& other);
    // Brings back the deletion of the trash's entry `i`: the note at its
    // place, shown, with its text and the notes it held, inside the note
    // that held it if that lives, free otherwise. Answers the note.
    static Tag* Restore(size_t i);

    // Called after anything that the store keeps has changed in any note:
    // text, place, size, folding, visibility, nesting, stay-on-top, a note
    // created or destroyed. Null for none.
    static void SetChangeListener(std::function<void()> listener);

    // The deepest notes last, notes of equal depth in their order: the drop
    // search asks them from the last to the first.
    static void SortByLevel();

private:
    friend class Tag;

    // A new note joins the board and gets its number; a destroyed one
    // leaves it.
    static int Join(Tag* tag);
    static void Leave(Tag* tag);
    // Where the store keeps a note: a new note takes the next place, and
    // keeps it while it lives. A note that goes (with every note it holds)
    // gives its place up, and the last note of the store moves into it, so
    // that a deletion renumbers one note at most and nothing else does.
    static void Keep(Tag* tag);
    static void GiveUp(Tag* tag);
    // A note changed something the store keeps.
    static void Changed();
    // Whether the notes being made are the store's, which tell the palette
    // of themselves together once all are made.
    static bool MakingStore();
    // Deletes `tag` once the event under way is done (a child window, which
    // the toolkit would delete at once).
    static void DeleteLater(Tag* tag);
};
