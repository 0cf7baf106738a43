// The log window that the "-logwindow" switch opens, and the trace lines that
// start-up writes to it.
#pragma once

#include <wx/datetime.h>
#include <wx/string.h>

class wxLog;

// The date line: year, month counted from 0 for January, day of the month.
wxString FormatDateLine(const wxDateTime& day);

// Writes "app started.", the instance name and the date line for `today`.
void LogStartupLines(const wxString& instanceName, const wxDateTime& today);

// A shown window titled "Log window" that passes every message on to the
// standard error stream; it becomes the active target.
wxLog* OpenLogWindow();
