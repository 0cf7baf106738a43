// What the program asks of the desktop (GTK 3 on X11) that the toolkit has
// no call for, each in one small function; all of them in DesktopGtk.cpp.
#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class wxMenu;
class wxTextCtrl;
class wxTopLevelWindow;
class wxWindow;

namespace Desktop {

// Makes the window manager put `win` at `pos` when it next maps the window,
// instead of placing it itself (openbox puts a window it maps for the
// second time where it likes).
void PinPosition(wxTopLevelWindow* win, const wxPoint& pos);
// Calls `moved` with the window's place on the screen each time the window
// manager says that it has moved the window (the notice it sends itself,
// which gives the place on the screen: also when it moved the window at the
// program's request). The toolkit's own move events also come while the
// window manager is still framing a new window, with places on the way.
void OnMovedByWindowManager(wxTopLevelWindow* win, std::function<void(const wxPoint&)> moved);
// Puts `win` above the other windows without activating it, as Raise()
// (which asks the window manager to activate it) would.
void RaiseWithoutActivating(wxTopLevelWindow* win);
// Whether GTK has mapped `win`; and whether it is on the screen for real,
// so that it can take the mouse capture (a window manager maps a new window
// a little later).
bool IsMapped(const wxWindow* win);
bool IsViewable(const wxWindow* win);
// Whether the X server has mapped a top-level window (its MapNotify has
// come); and whether, besides, the toolkit has drawn all that the server
// asked it to draw.
bool MappedOnServer(const wxWindow* win);
// Where the X server has a top-level window's client area now (a round
// trip); false when it has no window.
bool PlaceOnServer(const wxWindow* win, wxPoint* place);
bool HasDrawn(const wxWindow* win);

// GTK's own modal boxes (the toolkit's message boxes are GTK's, which run a
// loop of their own): whether one is open, and ending every open one as if
// its close box had been pressed (answers how many).
bool NativeBoxOpen();
int EndNativeBoxes();
// Whether the toolkit has `menu` popped up now, and popping it down.
bool IsPoppedUp(const wxMenu& menu);
void PopDown(wxMenu& menu);

// Hands an address (a web page, a file) to the program the desktop opens it
// with, as one argument and never through a shell. False, with the reason
// in `reason`, when no program took it.
bool OpenUri(const wxString& uri, wxString* reason);

// How far a multi-line text control is scrolled down, in pixels; and
// scrolling it there.
int TextScroll(const wxTextCtrl* text);
void SetTextScroll(wxTextCtrl* text, int scroll);
// Keeps a multi-line text control's text within `maxChars` characters: an
// insertion (typed, pasted, dropped) that would make it longer is refused
// whole, and `refused` is called.
void LimitTextLength(wxTextCtrl* text, size_t maxChars, std::function<void()> refused);

// The colour in which a multi-line text control with wxTE_AUTO_URL shows
// the addresses in its text (the toolkit's is a fixed blue).
void SetLinkColour(wxTextCtrl* text, const wxColour& colour);

// `text` with line breaks where Pango breaks it to lines no wider than
// `width` pixels in `win`'s font: between words, and inside a word (a path,
// a line of Japanese, which has no spaces) where nothing else fits.
wxString WrapText(const wxWindow* win, const wxString& text, int width);

// Hands what the program put on the clipboard to a clipboard manager, if
// there is one, as GTK does when its last main loop ends.
void StoreClipboard();

} // namespace Desktop
