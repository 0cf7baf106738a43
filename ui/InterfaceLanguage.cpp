#include "ui/InterfaceLanguage.h"

#include <wx/log.h>
#include <wx/translation.h>

#include "note/model/Translation.h"

void InterfaceLanguage::SetUp(const std::string& folder)
{
    Translation::SetUp(folder);
    // The toolkit's catalogue for the chosen language, whatever the locale
    // says: a Japanese box under the C locale has Japanese buttons, an
    // English one under a Japanese locale English buttons.
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxString::FromUTF8(Translation::Language()));
    {
        // English needs no catalogue: its texts are the toolkit's own.
        wxLogNull quiet;
        translations->AddStdCatalog();
    }
    wxTranslations::Set(translations);
}
