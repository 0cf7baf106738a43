// Names that screen readers and other assistive technology read for the
// program's windows (over AT-SPI on Linux desktops).
#pragma once

#include <wx/string.h>

class wxWindow;

void SetAccessibleName(wxWindow* win, const wxString& name);
