// Tells a text's undo history every change of a multi-line text control as
// GTK makes it, and plays the history's steps back into the control.
//
// GTK 3's text view keeps no history of its own (wxTextCtrl::Undo does
// nothing on GTK), but its buffer tells each insertion and deletion before
// it happens, and puts every action of the user (a key, a paste, a drop, a
// cut, an input method's conversion) between a begin and an end of a user
// action: the history gets exactly those, whatever typed them.
#pragma once

#include <memory>
#include <vector>

#include "note/model/TextHistory.h"

class wxTextCtrl;

class TextHistoryFeed
{
public:
    // From now until the feed goes, `text`'s changes go to `history`.
    TextHistoryFeed(wxTextCtrl* text, std::shared_ptr<TextHistory> history);
    ~TextHistoryFeed();
    TextHistoryFeed(const TextHistoryFeed&) = delete;
    TextHistoryFeed& operator=(const TextHistoryFeed&) = delete;

    // Applies `edits` to the control's text, which the history is not
    // told, and puts the caret after the last one, in view. The control
    // reports the changes as typing does. False when the text did not take
    // them all (an edit did not fit, or the control refused an insertion).
    bool Replay(const std::vector<TextHistory::Edit>& edits);

    // Whether an input method is composing in the control (its text not
    // yet given): its keys, Escape and the undo keys too, are the input
    // method's.
    bool IsComposing() const;

    struct Connection;

private:
    std::unique_ptr<Connection> _connection;
};
