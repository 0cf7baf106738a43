/*
 * Queues flash ends and calls EndFlash on each note once its end is due, with two one-shot timers.
 * Add queues an end and Arm gives waiting ends to idle timers; OnTimer serves what is due, then
 * arms again. The one instance is made by the first Get and deleted by Release, after which Get
 * makes another.
 */
#include "note/window/FlashScheduler.h"

#include <wx/log.h>
#include <wx/time.h>

#include <algorithm>

#include "note/window/Tag.h"

namespace {
FlashScheduler* theScheduler = nullptr;
} // namespace

FlashScheduler& FlashScheduler::Get()
{
    if (!theScheduler)
        theScheduler = new FlashScheduler;
    return *theScheduler;
}

void FlashScheduler::Release()
{
    delete theScheduler;
    theScheduler = nullptr;
}

FlashScheduler::FlashScheduler()
{
    for (wxTimer& timer : _timers)
        timer.SetOwner(this);
    Bind(wxEVT_TIMER, &FlashScheduler::OnTimer, this);
}

void FlashScheduler::Add(Tag* tag, wxLongLong due)
{
    _ends.push_back({tag, due, -1});
    Arm();
}

void FlashScheduler::Forget(Tag* tag)
{
    // Going through Get here would make a scheduler just to forget nothing.
    if (!theScheduler)
        return;
    std::vector<End>& ends = theScheduler->_ends;
    // Stopped before the erase, which loses the timer numbers; Arm passes over a timer left
    // running.
    for (const End& end : ends)
        if (end.tag == tag && end.timer >= 0)
            theScheduler->_timers[end.timer].Stop();
    ends.erase(
        std::remove_if(ends.begin(), ends.end(), [tag](const End& e) { return e.tag == tag; }),
        ends.end());
    theScheduler->Arm();
}

void FlashScheduler::Arm()
{
    for (int i = 0; i < 2; ++i) {
        if (_timers[i].IsRunning())
            continue;
        // The oldest end that no timer waits for yet.
        auto waiting =
            std::find_if(_ends.begin(), _ends.end(), [](const End& e) { return e.timer < 0; });
        if (waiting == _ends.end())
            return;
        waiting->timer = i;
        const wxLongLong left = waiting->due - wxGetUTCTimeMillis();
        // An end already past gives a negative wait: 250 ms late is -250, raised to 1.
        _timers[i].StartOnce(std::max<long>(1, left.ToLong()));
    }
}

void FlashScheduler::OnTimer(wxTimerEvent& event)
{
    wxLogMessage("%s", "Tag::OnTimer");
    // The end this timer waited for, and every other end that is due by now
    // (those that found both timers busy), turn their strips back.
    const int fired = &event.GetTimer() == &_timers[0] ? 0 : 1;
    const wxLongLong now = wxGetUTCTimeMillis();
    std::vector<Tag*> restore;
    for (auto it = _ends.begin(); it != _ends.end();) {
        if (it->timer == fired || (it->timer < 0 && it->due <= now)) {
            restore.push_back(it->tag);
            it = _ends.erase(it);
        } else {
            ++it;
        }
    }
    // Only after the loop, so that EndFlash never runs while _ends is being walked.
    for (Tag* tag : restore)
        tag->EndFlash();
    Arm();
}
