// A fixture for tests of the shell's windows on the X server: the real
// palette as the top window that every note reports to, made hidden; and at
// the end the saver stopped, every note and the palette closed, and the end
// of the session undone for the next test.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>

#include "app/SessionEnd.h"
#include "app/StoreSaver.h"
#include "palette/MyFrame.h"
#include "tests/NoteFixture.h"
#include "ui/Labels.h"

class PaletteFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        palette = new MyFrame(Labels::kPaletteTitle, wxPoint(50, 50), wxDefaultSize);
        wxTheApp->SetTopWindow(palette);
    }

    void TearDown() override
    {
        StoreSaver::Stop();
        EXPECT_TRUE(wxtest::CloseAllNotes()) << "a note outlived the test";
        if (palette)
            palette->Destroy();
        wxtest::Pump();
        SessionEnd::ResetForTesting();
    }

    // Gone once the test has closed it.
    wxWeakRef<MyFrame> palette;
};
