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
    _writer = std::thread([this] { WriterLoop(); });
    Bind(wxEVT_TIMER, &StoreSaver::OnTimer, this);
    if (_palette)
        _palette->Bind(wxEVT_DESTROY, &StoreSaver::OnPaletteDestroyed, this);
    Tag::SetChangeListener([this] { OnChange(); });
}

StoreSaver::~StoreSaver()
{
    Tag::SetChangeListener(nullptr);
    _timer.Stop();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _writer.join();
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

void StoreSaver::SaveNow()
{
    _timer.Stop();
    _firstUnsaved = 0;
    StoreSnapshot snapshot = Tag::TakeSnapshot();
    if (_palette) {
        const wxRect r = _palette->GetRect();
        snapshot.hasPalette = true;
        snapshot.palette.x = r.x;
        snapshot.palette.y = r.y;
        snapshot.palette.w = r.width;
        snapshot.palette.h = r.height;
        snapshot.palette.show = _palette->IsShown();
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pending = std::move(snapshot);
    }
    _wake.notify_all();
}

bool StoreSaver::WaitUntilWritten()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _wake.wait(lock, [this] { return !_pending && !_writing; });
    return _lastWriteOk;
}

void StoreSaver::WriterLoop()
{
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        // A snapshot still waiting when the saver stops is written first.
        _wake.wait(lock, [this] { return _pending || _stopping; });
        if (!_pending)
            return;
        const StoreSnapshot snapshot = std::move(*_pending);
        _pending.reset();
        _writing = true;
        lock.unlock();
        const bool ok = snapshot.Write();
        lock.lock();
        _writing = false;
        _lastWriteOk = ok;
        _wake.notify_all();
    }
}
