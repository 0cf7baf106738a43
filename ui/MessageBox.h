// The program's message boxes (the delete question, the About box, "Could
// not set icon."): the toolkit's own box rather than GTK's, which on GTK 3
// shows no icon and runs a loop that the end of a session cannot close. It
// is as wide as the window manager needs to show its whole caption, and
// neither resizable nor maximisable.
#pragma once

// The generic box needs the toolkit's own declared first.
// clang-format off
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
// clang-format on

class MessageBox : public wxGenericMessageDialog
{
public:
    MessageBox(const wxString& message, const wxString& caption, long style);

    bool Show(bool show = true) override;

    // What a title bar holds besides the caption: the icon, three buttons
    // and their margins, in pixels.
    static constexpr int kTitleBarExtras = 110;
    // The width that shows all of `caption` in a title bar beside its icon
    // and buttons (the window manager's font is often bolder than the
    // window's own).
    static int TitleBarWidth(const wxWindow* win, const wxString& caption);
};
