#include "tests/WxTest.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

#include "app/ids.h"

namespace wxtest {

void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    wxStopWatch watch;
    while (!condition()) {
        if (watch.Time() > timeoutMs)
            return false;
        Pump(1);
        wxMilliSleep(2);
    }
    return true;
}

void PumpFor(int ms)
{
    wxStopWatch watch;
    while (watch.Time() < ms) {
        Pump(1);
        wxMilliSleep(2);
    }
}

wxColour ScreenPixel(const wxPoint& at)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, 1, 1);
    if (!pixbuf)
        return wxNullColour;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const wxColour colour(p[0], p[1], p[2]);
    g_object_unref(pixbuf);
    return colour;
}

wxString XProperty(wxWindow* topLevel, const char* property)
{
    GdkWindow* gdkWin = gtk_widget_get_window(topLevel->GetHandle());
    if (!gdkWin)
        return wxEmptyString;
    wxArrayString output, errors;
    wxExecute(wxString::Format("xprop -id %lu %s", gdk_x11_window_get_xid(gdkWin), property),
              output, errors, wxEXEC_SYNC);
    return output.empty() ? wxString() : output[0];
}

TempWorkDir::TempWorkDir() : _previous(wxGetCwd())
{
    std::string pattern = "/tmp/mokurenp-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    _path = wxString::FromUTF8(pattern);
    wxSetWorkingDirectory(_path);
}

TempWorkDir::~TempWorkDir()
{
    wxSetWorkingDirectory(_previous);
    wxFileName::Rmdir(_path, wxPATH_RMDIR_RECURSIVE);
}

EventRecorder::EventRecorder() : wxFrame(nullptr, wxID_ANY, "recorder")
{
    Bind(wxEVT_MY_TAG_ADDED, &EventRecorder::OnNoteEvent, this);
    Bind(wxEVT_MY_TAG_DELETED, &EventRecorder::OnNoteEvent, this);
    Bind(wxEVT_MY_TAG_HIDE, &EventRecorder::OnNoteEvent, this);
    Bind(wxEVT_MY_TAG_REPARENTED, &EventRecorder::OnNoteEvent, this);
    Bind(wxEVT_MY_TAG_UPDATETEXT, &EventRecorder::OnNoteEvent, this);
    Bind(wxEVT_MY_NOTICE, [this](wxCommandEvent& e) { _notices.push_back(e.GetString()); });
    wxTheApp->SetTopWindow(this);
}

EventRecorder::~EventRecorder()
{
    if (wxTheApp->GetTopWindow() == this)
        wxTheApp->SetTopWindow(nullptr);
}

int EventRecorder::Count(wxEventType type, const wxObject* object) const
{
    int n = 0;
    for (const Record& r : _records)
        if (r.type == type && r.object == object)
            ++n;
    return n;
}

void EventRecorder::OnNoteEvent(wxCommandEvent& event)
{
    _records.push_back({event.GetEventType(), event.GetEventObject()});
}

} // namespace wxtest
