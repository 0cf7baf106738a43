// A note's text: as drawn and as edited, its first line as assistive
// technology reads it, its scrolling by the wheel, and files dropped on it.
#include <wx/app.h>
#include <wx/weakref.h>

#include "note/model/TextHistory.h"
#include "note/window/Tag.h"
#include "note/window/TagContextMenu.h"
#include "note/window/TagHolder.h"
#include "note/window/TagTextCtrl.h"
#include "ui/Accessible.h"
#include "ui/Labels.h"
#include "ui/ModalLoops.h"
#include "ui/ids.h"

wxString Tag::GetFirstLine() const
{
    if (_editor)
        return _editor->GetLineText(0);
    return _view.GetText().BeforeFirst('\n');
}

wxString Tag::GetText() const
{
    return _editor ? _editor->GetValue() : _view.GetText();
}

void Tag::SetText(const wxString& text)
{
    if (_editor) {
        // One step, not the removal of the old text and then the new one.
        _history->BeginAction();
        _editor->SetValue(text);
        _history->EndAction();
        return;
    }
    // A history once made follows every change, so that its steps always
    // fit the text; a change is one step that undo takes back.
    if (_history)
        _history->Replaced(_view.GetText(), text);
    _view.SetText(text);
    RefreshRect(GetPartRect(Part::Text));
    _textChanged();
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, this);
}

void Tag::_textChanged()
{
    ++_textVersion;
    _updateAccessibleName();
    _changed();
}

int Tag::GetLineHeight() const
{
    return TagTextView::LineHeight(this);
}

const std::shared_ptr<TextHistory>& Tag::_textHistory()
{
    if (!_history)
        _history = std::make_shared<TextHistory>();
    return _history;
}

void Tag::StartEditing(const wxPoint& at)
{
    if (_editor) {
        _editor->SetFocus();
        return;
    }
    _startEditing(_view.PositionAt(this, GetPartRect(Part::Text), at));
}

void Tag::StartEditingAtCaret()
{
    if (_editor) {
        _editor->SetFocus();
        return;
    }
    const long end = static_cast<long>(_view.GetText().length());
    _startEditing(_caret < 0 || _caret > end ? end : _caret);
}

void Tag::_startEditing(long caret)
{
    // Typing now does not go on with a step of the last editing.
    _textHistory()->Seal();
    _editor = new TagTextCtrl(this, _view.GetText(), GetPartRect(Part::Text), _view.GetScroll(),
                              _history);
    _editor->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
        e.Skip();
        _textChanged();
    });
    _editor->SetInsertionPoint(caret);
    _editor->SetFocus();
}

void Tag::_takeKeyboard()
{
    wxWindow::SetFocus();
}

void Tag::_endEditing()
{
    if (!_editor)
        return;
    TagTextCtrl* editor = _editor;
    _view.SetText(editor->GetValue());
    _view.SetScroll(editor->GetScrollOffset());
    _caret = editor->GetInsertionPoint();
    _editor = nullptr;
    // Not deleted inside its own focus handler.
    editor->Hide();
    wxWeakRef<TagTextCtrl> going(editor);
    wxTheApp->CallAfter([going] { delete going.get(); });
    RefreshRect(GetPartRect(Part::Text));
    PostNoteEventToTop(wxEVT_MY_TAG_UPDATETEXT, this);
    // What waited for the editing to end (changes from elsewhere) may come.
    _changed();
}

void Tag::PopupContextMenu(const wxPoint& pos)
{
    TagContextMenu menu(this);
    // The chosen command reaches the note once the menu has gone.
    menu.Bind(wxEVT_MENU, [this](wxCommandEvent& e) { ForwardNoteCommand(this, e.GetId()); });
    ModalLoops::PopupMenu(this, &menu, pos);
}

void Tag::_updateAccessibleName()
{
    DrawnTextChanged(this);
    wxString name = GetFirstLine();
    if (name.empty())
        name = Labels::UntitledNote();
    if (name == _accessibleName)
        return;
    _accessibleName = name;
    SetAccessibleName(this, name);
    if (_holder)
        SetAccessibleName(_holder, name);
}

void Tag::OnWheel(wxMouseEvent& event)
{
    const wxRect text = GetPartRect(Part::Text);
    if (_editor || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL || event.GetWheelDelta() <= 0 ||
        !text.Contains(event.GetPosition()))
        return;
    // Three lines a notch, as the text control scrolls.
    const int lines = -3 * event.GetWheelRotation() / event.GetWheelDelta();
    if (_view.ScrollBy(this, text, lines * GetLineHeight()))
        RefreshRect(text);
}

void Tag::OnDropFiles(wxDropFilesEvent& event)
{
    wxString lines;
    const wxString* files = event.GetFiles();
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
        lines += "file:" + files[i] + "\n";
    if (lines.empty())
        return;
    // A drop is one step of the text's history, also on the drawn text.
    _textHistory();
    if (_editor) {
        _history->BeginAction();
        _editor->AppendText(lines);
        _history->EndAction();
    } else {
        SetText(_view.GetText() + lines);
    }
}
