// Starts the toolkit once for a test binary, then runs its tests.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>

#include "ui/InterfaceLanguage.h"

namespace {
class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

class QuietLog : public wxLog
{
protected:
    void DoLogText(const wxString&) override {}
};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line) << "toolkit assertion in " << func.utf8_str() << ": "
                                          << cond.utf8_str() << " " << msg.utf8_str();
}
} // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    setenv("GDK_BACKEND", "x11", 1);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 2;
    wxSetAssertHandler(FailOnAssert);
    // The interface's language as the program chooses it, from the build's
    // catalogues.
    InterfaceLanguage::SetUp(MOKURENP_LOCALE_DIR);
    // Trace lines go nowhere unless a test captures them; the toolkit's
    // default target would show them in message boxes that nobody closes.
    delete wxLog::SetActiveTarget(new QuietLog);
    const int status = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return status;
}
