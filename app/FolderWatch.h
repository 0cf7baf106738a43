// Watches the notes folder for what others write there (a sync tool,
// another machine's program, a person): once the store's files have been
// quiet for a moment after a change, it says so. It asks the kernel to tell
// it (inotify, through GIO); while nothing changes it costs nothing, no
// polling and no timer. Sync tools' own temporaries and markers, and the
// program's, are not store files and are not heeded.
#pragma once

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

typedef struct _GFileMonitor GFileMonitor;

class FolderWatch : public wxEvtHandler
{
public:
    // How long the store's files must be quiet after a change.
    static constexpr int kQuietMs = 500;

    // `quiet` hears the names of the store's files that changed since it was
    // last called.
    FolderWatch(const std::string& folder,
                std::function<void(const std::vector<std::string>& names)> quiet);
    ~FolderWatch() override;
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Whether `name` (a file of the folder) is one the watch heeds.
    static bool Heeds(const std::string& name);
    // Called for every change the kernel reports, with the names concerned.
    void Changed(const std::string& name, const std::string& other);

private:
    GFileMonitor* _monitor = nullptr;
    std::function<void(const std::vector<std::string>&)> _quiet;
    std::set<std::string> _changed;
    wxTimer _timer;
};
