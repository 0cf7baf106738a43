/*
 * Drives the wxWidgets event loop from test code and gives tests a view of what the program did
 * outside it: pixels on the X screen, window properties, file bytes, log lines, dialogs and note
 * events. Waiting is built on pumping, so handlers run inside the calls that wait, and the tray
 * helper relies on the same wait. Several helpers change process-wide state in their constructors,
 * such as the log target, working directory or top window, and put it back or clear it in their
 * destructors, so they should be destroyed in reverse order of creation.
 */
#include "tests/WxTest.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stopwatch.h>
#include <wx/taskbar.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ui/ids.h"

#include <gdk/gdkx.h>

namespace wxtest {

void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxYield();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// The condition is tested before the clock, so one that already holds succeeds without pumping. It
// runs repeatedly and should tolerate that.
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

wxImage ScreenImage(const wxRect& area)
{
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y,
                                                   area.width, area.height);
    if (!pixbuf)
        return wxImage();
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    wxImage image(width, height, false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Rows may be padded, so the row offset comes from the stride and not the width: with
            // 3 channels and a stride of 16, pixel (1, 2) starts at 2 * 16 + 1 * 3 = 35.
            const guchar* p = pixels + y * stride + x * channels;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    }
    g_object_unref(pixbuf);
    return image;
}

// Returns only the first line that xprop prints, or an empty string when the window is not yet
// realized or nothing was printed.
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

bool MoveFromOutside(wxWindow* topLevel, const wxPoint& to)
{
    GdkWindow* gdkWin = gtk_widget_get_window(topLevel->GetHandle());
    if (!gdkWin)
        return false;
    wxArrayString output, errors;
    return wxExecute(wxString::Format("xdotool windowmove %lu %d %d",
                                      gdk_x11_window_get_xid(gdkWin), to.x, to.y),
                     output, errors, wxEXEC_SYNC) == 0;
}

std::string ReadBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const wxString& path, const std::string& bytes, CalledAt at)
{
    std::ofstream out(path.fn_str(), std::ios::binary);
    out << bytes;
    // Closing flushes the buffer, so the check below also catches a write that fails only then.
    // The failure is reported at the caller's position.
    out.close();
    if (!out.good())
        ADD_FAILURE_AT(at.file, at.line) << "could not write " << path;
}

LogCapture::LogCapture() : _previous(wxLog::SetActiveTarget(this)), _level(wxLog::GetLogLevel())
{
    wxLog::SetLogLevel(wxLOG_Max);
}

LogCapture::~LogCapture()
{
    wxLog::SetLogLevel(_level);
    wxLog::SetActiveTarget(_previous);
}

const std::vector<wxString>& LogCapture::Lines()
{
    // Flushing first lets messages still held back reach the list. The returned reference is to
    // the live list, which grows with later logging.
    wxLog::FlushActive();
    return _lines;
}

void LogCapture::DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&)
{
    _lines.push_back(msg);
}

MenuChooser::MenuChooser(int downs, wxEvtHandler* source)
    : _downs(downs), _source(source ? source : wxTheApp)
{
    // The keys are sent from a timer because the menu is still opening when its event arrives.
    // With _downs at 2 they are Down, Down, Return.
    _keys.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        wxUIActionSimulator sim;
        for (int i = 0; i < _downs; ++i)
            sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
    });
    _source->Bind(wxEVT_MENU_OPEN, &MenuChooser::OnOpen, this);
}

MenuChooser::~MenuChooser()
{
    if (_source)
        _source->Unbind(wxEVT_MENU_OPEN, &MenuChooser::OnOpen, this);
}

void MenuChooser::OnOpen(wxMenuEvent& event)
{
    _opened = true;
    _keys.StartOnce(200);
    event.Skip();
}

TrayHost::TrayHost()
{
    // Leading its own process group lets the destructor's wxKILL_CHILDREN signal reach the whole
    // group.
    _pid = wxExecute("trayer --edge top --align right --widthtype pixel --width 120 --height 24",
                     wxEXEC_ASYNC | wxEXEC_MAKE_GROUP_LEADER);
    _up = _pid > 0 && WaitFor([] { return wxTaskBarIcon::IsAvailable(); });
}

TrayHost::~TrayHost()
{
    if (_pid > 0) {
        wxKill(_pid, wxSIGTERM, nullptr, wxKILL_CHILDREN);
        WaitFor([] { return !wxTaskBarIcon::IsAvailable(); });
    }
}

TempWorkDir::TempWorkDir() : _previous(wxGetCwd())
{
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real path afterwards.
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

int ExpectMessageBox::OnInvoked(wxGenericMessageDialog* dlg) const
{
    EXPECT_EQ(dlg->GetCaption(), _caption);
    if (!_message.empty()) {
        EXPECT_EQ(dlg->GetMessage(), _message);
    }
    // Only the expected bits must be present: expecting wxYES_NO accepts a dialog that also has an
    // icon flag. An empty _message accepts any text.
    EXPECT_EQ(dlg->GetMessageDialogStyle() & _style, _style);
    return wxExpectDismissableModal<wxGenericMessageDialog>::OnInvoked(dlg);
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
    SetNoteEventTarget(this);
}

EventRecorder::~EventRecorder()
{
    // Another window may have become the top window meanwhile, and that one is left alone.
    if (wxTheApp->GetTopWindow() == this)
        wxTheApp->SetTopWindow(nullptr);
    SetNoteEventTarget(nullptr);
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
    // The object is kept as a bare pointer for comparing identity in Count, and must not be
    // dereferenced, since it may be gone by then.
    _records.push_back({event.GetEventType(), event.GetEventObject()});
}

} // namespace wxtest
