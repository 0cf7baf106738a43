#include "app/AppLog.h"

#include <wx/log.h>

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
    return new wxLogWindow(nullptr, Labels::kLogWindowTitle, true, true);
}
