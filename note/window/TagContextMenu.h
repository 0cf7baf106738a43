// The context menu of a note: keep it above other windows, or delete it,
// and the question its deletion asks.
// The chosen command goes to the window that popped the menu up, which
// passes it on to the note.
#pragma once

#include "ui/DismissibleMenu.h"

class Tag;

class wxKeyEvent;

// Whether `event` is a key that opens a context menu from the keyboard: the
// menu key, or Shift+F10.
bool IsMenuKey(const wxKeyEvent& event);

// Asks whether to delete a note, with every note it holds; true for yes.
// The box runs a loop of its own, which the end of a session closes with
// no for an answer.
bool AskToDelete();

class TagContextMenu : public DismissibleMenu
{
public:
    explicit TagContextMenu(Tag* tag);
    ~TagContextMenu() override;
};
