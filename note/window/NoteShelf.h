// Where the notes that were never shown but have to hold or be held keep
// their windows: one top-level window that is never shown, so that such a
// note costs no top-level window of its own (the toolkit's costs grow with
// their number). A shelved note keeps its place on the screen itself.
#pragma once

class wxWindow;

namespace NoteShelf {

// Makes the shelf, if there is none: it outlives every note without a
// window, and takes them with it at the program's end.
void Open();
// The window a note's window goes into when it is made on the shelf.
wxWindow* Bin();
// Whether `top` is the shelf.
bool Is(const wxWindow* top);
// Lets the shelf go (once the last note has gone).
void Release();

} // namespace NoteShelf
