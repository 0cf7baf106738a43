// Hands an address (a web page, a file) to the program the desktop opens it
// with, and says why when that cannot be done.
#pragma once

#include <wx/string.h>

// False, with the reason in `reason`, when no program took the address.
bool OpenUri(const wxString& uri, wxString* reason);
