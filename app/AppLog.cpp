#include "app/AppLog.h"

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include <memory>

#include "ui/Labels.h"

wxString FormatDateLine(const wxDateTime& day)
{
    const wxDateTime::Tm tm = day.GetTm(wxDateTime::Local);
    return wxString::Format("y:%d/m:%d/d:%d", tm.year, static_cast<int>(tm.mon), tm.mday);
}

void LogStartupLines(const wxString& instanceName, const wxDateTime& today)
{
    wxLogMessage("app started.");
    wxLogMessage("%s", instanceName);
    wxLogMessage("%s", FormatDateLine(today.GetDateOnly()));
}

wxLog* OpenLogWindow()
{
    // The window passes every message on to the standard error stream. The
    // toolkit's default target would show each trace line in a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    auto* window = new wxLogWindow(nullptr, Labels::LogWindowTitle(), true, true);
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : window->GetFrame()->GetChildren())
        if ((text = dynamic_cast<wxTextCtrl*>(child)))
            break;
    if (text) {
        // The lines of the start arrive before GTK has given the text its
        // height, and it scrolls to their end in a view one pixel high: once
        // it has its height it would show the blank space below them. It
        // shows them from their first line instead.
        auto sized = std::make_shared<bool>(false);
        text->Bind(wxEVT_SIZE, [text, sized](wxSizeEvent& event) {
            event.Skip();
            if (*sized || event.GetSize().y <= 1)
                return;
            *sized = true;
            text->CallAfter([text] { text->ShowPosition(0); });
        });
    }
    return window;
}
