// The control palette: the program's main window. Its button makes a new
// note, its tree lists every note, and it follows the notes through the
// note events they queue to it. Closing it by force ends the program.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

class MyTreeCtrl;
class wxButton;
class wxInfoBarGeneric;
class wxKeyEvent;
class wxSearchCtrl;

class MyFrame : public wxFrame
{
public:
    // The palette is created hidden; the caller shows it.
    MyFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
    ~MyFrame() override;

    // Showing puts the palette where it was (or where the settings said),
    // not where the window manager would place a window it maps.
    bool Show(bool show = true) override;

    // Shown, in front of other windows, and no longer minimised: the way
    // back from the tray and from a second start.
    void ShowAndRaise();

    MyTreeCtrl* GetTree() const { return _tree; }
    wxButton* GetCreateButton() const { return _createButton; }
    wxButton* GetTrashButton() const { return _trashButton; }
    // The field that narrows the tree to the notes that hold its words.
    wxSearchCtrl* GetSearchField() const { return _search; }
    // Shows and raises the palette and gives the search field the keyboard.
    void FocusSearch();

    // Normally the close box only hides the palette and the tray icon brings
    // it back. Without a tray icon that would leave no way back, so the close
    // box then ends the program as the tray's exit does.
    void SetCloseBoxEnds(bool ends) { _closeBoxEnds = ends; }
    bool CloseBoxEnds() const { return _closeBoxEnds; }

    // Who ends the session when the palette is closed for good (the tray's
    // exit, a close that cannot be refused, the close box without a tray).
    // Without one, such a close closes every note and the palette at once.
    void SetEndSession(std::function<void()> endSession) { _endSession = std::move(endSession); }
    // Closes every note and then the palette, for the end of the session.
    void CloseForEnd();

    // A warning that saving fails, naming the folder and the reason; it
    // stays until ClearSaveWarning. The palette is shown with it.
    void ShowSaveWarning(const wxString& folder, const wxString& reason);
    void ClearSaveWarning();
    bool HasSaveWarning() const;
    // Something the user should read, which asks nothing (problems found
    // in the notes folder at start, a page that could not be opened); the
    // palette is shown with it.
    void ShowNotice(const wxString& text);
    bool HasNotice() const;
    wxString GetNotice() const { return _noticeText; }
    // Takes the notice away while it still says `text`: what it told has
    // come right since (the help page opened after all).
    void WithdrawNotice(const wxString& text);

    // The place and the outer size that the settings keep: the size the
    // palette had on the screen, also once it is hidden (GTK forgets the
    // window manager's frame of a hidden window), and without what a
    // notice or a warning added to it for as long as it shows.
    wxRect StoredRect() const;

private:
    void OnButtonCreateTag(wxCommandEvent& event);
    // Opens the trash's box (TrashDialog).
    void OnButtonTrash(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnTagHide(wxCommandEvent& event);
    void OnTagAdded(wxCommandEvent& event);
    void OnTagsAdded(wxCommandEvent& event);
    void OnTagDeleted(wxCommandEvent& event);
    void OnTagReparented(wxCommandEvent& event);
    void OnTagUpdateText(wxCommandEvent& event);
    void OnNotice(wxCommandEvent& event);
    // The palette's keys: Ctrl+N makes a note, Ctrl+F goes to the search
    // field, Escape in the field empties it.
    void OnCharHook(wxKeyEvent& event);
    // Ctrl+F from any other window of the program (a note).
    void OnAppCharHook(wxKeyEvent& event);
    void OnSearchText(wxCommandEvent& event);
    void OnSearchEnter(wxCommandEvent& event);
    // A new note centred on the create button, shown, taking the keyboard
    // and being edited.
    void _createNote();

    // Closes every note.
    void _shutDown();
    void _checkPlace();
    void _makeRoomForNotices();
    // Shows `bar` saying `text`, broken into lines that keep the palette
    // on the screen.
    void _showBar(wxInfoBarGeneric* bar, const wxString& text, int icon);
    // A bar went: the palette takes back the size it had before the bars
    // made it larger, unless the user has sized it since.
    void _barClosed();

    MyTreeCtrl* _tree = nullptr;
    wxButton* _createButton = nullptr;
    wxButton* _trashButton = nullptr;
    wxSearchCtrl* _search = nullptr;
    wxInfoBarGeneric* _saveWarning = nullptr;
    wxString _saveWarningText;
    wxInfoBarGeneric* _notice = nullptr;
    wxString _noticeText;
    // The outer size at the moment the palette was hidden.
    wxSize _hiddenSize = wxDefaultSize;
    // The size before the bars made the palette larger, and the size they
    // made it; both unset while the bars took no room of their own.
    wxSize _sizeBeforeBars = wxDefaultSize;
    wxSize _sizeForBars = wxDefaultSize;
    // The widest that a bar makes the palette for a long line.
    static constexpr int kBarMaxWidth = 480;
    bool _closeBoxEnds = false;
    bool _shutDownDone = false;
    bool _closingForEnd = false;
    // What a title bar holds besides the title: the icon, three buttons and
    // their margins.
    static constexpr int kTitleBarExtras = 110;
    // Where the palette is to come up, and how long that is watched.
    static constexpr int kPlaceCheckMs = 100;
    static constexpr int kPlaceChecks = 15;
    wxPoint _wantedPlace;
    int _placeChecks = 0;
    wxTimer _placeTimer;
    std::function<void()> _endSession;

    wxDECLARE_EVENT_TABLE();
};
