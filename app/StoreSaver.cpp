#include "app/StoreSaver.h"

#include "note/StoreModel.h"
#include "note/Tag.h"

#include <algorithm>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/time.h>
#include <wx/toplevel.h>

namespace {
StoreSaver* theSaver = nullptr;
} // namespace

void StoreSaver::Start(wxTopLevelWindow* palette)
{
    Stop();
    theSaver = new StoreSaver(palette);
}

void StoreSaver::Stop()
{
    delete theSaver;
    theSaver = nullptr;
}

StoreSaver* StoreSaver::Get()
{
    return theSaver;
}

StoreSaver::StoreSaver(wxTopLevelWindow* palette) : _palette(palette), _timer(this)
{
    Bind(wxEVT_TIMER, &StoreSaver::OnTimer, this);
    if (_palette)
        _palette->Bind(wxEVT_DESTROY, &StoreSaver::OnPaletteDestroyed, this);
    Tag::SetChangeListener([this] { OnChange(); });
}

StoreSaver::~StoreSaver()
{
    Tag::SetChangeListener(nullptr);
    _timer.Stop();
    if (_palette)
        _palette->Unbind(wxEVT_DESTROY, &StoreSaver::OnPaletteDestroyed, this);
}

void StoreSaver::OnChange()
{
    const wxLongLong now = wxGetUTCTimeMillis();
    if (_firstUnsaved == 0)
        _firstUnsaved = now;
    const long waited = (now - _firstUnsaved).ToLong();
    _timer.StartOnce(std::max(1L, std::min<long>(kDelayMs, kLongestWaitMs - waited)));
}

void StoreSaver::OnTimer(wxTimerEvent&)
{
    SaveNow();
}

void StoreSaver::OnPaletteDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == _palette)
        Stop();
}

bool StoreSaver::SaveNow()
{
    _timer.Stop();
    _firstUnsaved = 0;
    // The file as it is now, so that entries of an earlier, larger store
    // and lines the program does not know stay in it.
    const wxString path = wxFileName(wxGetCwd(), "settings.txt").GetFullPath();
    std::unique_ptr<wxFileConfig> config = StoreModel::OpenSettings(path);
    if (_palette) {
        PaletteRecord palette;
        const wxRect r = _palette->GetRect();
        palette.x = r.x;
        palette.y = r.y;
        palette.w = r.width;
        palette.h = r.height;
        palette.show = _palette->IsShown();
        StoreModel::WritePalette(*config, palette);
    }
    Tag::SaveTags(*config);
    return StoreModel::SaveSettings(*config, path);
}
