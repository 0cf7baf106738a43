/*
 * Gathers the names of changed store files and hands them over in one batch once changes pause.
 * GIO calls OnChanged, which reduces the files to base names for Changed; that keeps the heeded
 * names in a set and restarts the timer, whose handler delivers them. The monitor's signals come
 * through the main loop, so one must run for anything to be heard.
 */
#include "app/FolderWatch.h"

#include <gio/gio.h>

#include "note/store/SettingsFormat.h"
#include "note/store/SyncConflicts.h"
#include "note/store/Trash.h"

namespace {
void OnChanged(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer self)
{
    // Attribute changes (a file's mode, its time) are not changes of a note.
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
        return;
    const auto nameOf = [](GFile* f) {
        if (!f)
            return std::string();
        gchar* base = g_file_get_basename(f);
        std::string name = base ? base : "";
        g_free(base);
        return name;
    };
    static_cast<FolderWatch*>(self)->Changed(nameOf(file), nameOf(other));
}
} // namespace

FolderWatch::FolderWatch(const std::string& folder,
                         std::function<void(const std::vector<std::string>&)> quiet)
    : _quiet(std::move(quiet)), _timer(this)
{
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // Copied and cleared before the call, so that changes noted while the callback runs go
        // into the next batch.
        const std::vector<std::string> names(_changed.begin(), _changed.end());
        _changed.clear();
        if (_quiet)
            _quiet(names);
    });
    GFile* dir = g_file_new_for_path(folder.c_str());
    // With this flag a rename inside the folder comes as one event with both names. On failure the
    // result is null and the object simply stays silent.
    _monitor = g_file_monitor_directory(dir, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(dir);
    if (_monitor)
        g_signal_connect(_monitor, "changed", G_CALLBACK(OnChanged), this);
}

FolderWatch::~FolderWatch()
{
    _timer.Stop();
    if (_monitor) {
        // The handler holds a bare pointer to this object, so it must go even if something else
        // still holds the monitor.
        g_signal_handlers_disconnect_by_data(_monitor, this);
        g_file_monitor_cancel(_monitor);
        g_object_unref(_monitor);
    }
}

bool FolderWatch::Heeds(const std::string& name)
{
    return name == SettingsFormat::kSettingsName || name == Trash::kFileName ||
           SettingsFormat::TextFileIndex(name) >= 0 || !SyncConflicts::OriginalOf(name).empty();
}

void FolderWatch::Changed(const std::string& name, const std::string& other)
{
    // A temporary renamed into place is heeded for the name it takes.
    bool heeded = false;
    for (const std::string& n : {name, other}) {
        if (Heeds(n)) {
            _changed.insert(n);
            heeded = true;
        }
    }
    // A running timer starts over: changes at 0 and 300 ms give one call at about 800 ms.
    if (heeded)
        _timer.StartOnce(kQuietMs);
}
