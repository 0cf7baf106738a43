// When the strips of flashing notes turn back. Two shared one-shot timers
// each wait for one flash end, the oldest first; an end that finds both
// busy waits in a queue, and every end that is due when a timer fires is
// served with it, so that every flash ends about on time however many
// notes flash at once.
#pragma once

#include <wx/event.h>
#include <wx/longlong.h>
#include <wx/timer.h>

#include <vector>

class Tag;

class FlashScheduler : public wxEvtHandler
{
public:
    // The scheduler, made with the first flash (once the toolkit runs).
    static FlashScheduler& Get();
    // Lets it go (when the last note is gone); a flash makes it again.
    static void Release();

    // `tag`'s strip turns back at `due`.
    void Add(Tag* tag, wxLongLong due);
    // `tag` goes: none of its ends is served any more.
    static void Forget(Tag* tag);

private:
    FlashScheduler();

    struct End
    {
        Tag* tag;
        wxLongLong due;
        // The timer that waits for it, or -1 while none does.
        int timer;
    };

    void Arm();
    void OnTimer(wxTimerEvent& event);

    wxTimer _timers[2];
    std::vector<End> _ends;
};
