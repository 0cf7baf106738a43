#include "app/Autostart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "note/model/Translation.h"

namespace {
std::string ConfigHome()
{
    // Read at every call: the user's configuration folder may change while
    // the program runs only in tests, but GLib would keep the first answer.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty value counts as unset, so the entry never lands relative to the working
    // folder.
    if (config && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : g_get_home_dir()) + "/.config";
}

// One argument of an Exec line, quoted where the desktop entry rules want it.
std::string ExecArgument(const std::string& arg)
{
    // An empty argument is quoted too, since it would otherwise vanish from the line.
    if (arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos && !arg.empty())
        return arg;
    std::string quoted = "\"";
    for (char c : arg) {
        // These four keep their special meaning inside double quotes, so each gets a backslash.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A single percent sign would start a field code such as %f; 50% becomes "50%%".
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// A value of a desktop entry line: no line breaks, backslashes escaped.
std::string EntryValue(const std::string& value)
{
    std::string escaped;
    for (char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}
} // namespace

std::string Autostart::EntryPath()
{
    return ConfigHome() + "/autostart/mokurenp.desktop";
}

bool Autostart::IsOn()
{
    return g_file_test(EntryPath().c_str(), G_FILE_TEST_IS_REGULAR);
}

std::string Autostart::EntryText(const std::string& command, const std::string& folder)
{
    // Named as the installed desktop entry is: in the program's own
    // Japanese, and in the interface's language when it is another.
    const char* name = Translation::Mark("もくれんぷ");
    const char* comment = Translation::Mark("デスクトップに貼るぴと");
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + EntryValue(name) + "\n";
    if (!Translation::IsOwnLanguage())
        text += "Name[" + Translation::Language() + "]=" + EntryValue(Translation::Tr(name)) + "\n";
    text += "Comment=" + EntryValue(comment) + "\n";
    if (!Translation::IsOwnLanguage())
        text += "Comment[" + Translation::Language() + "]=" + EntryValue(Translation::Tr(comment)) +
                "\n";
    text += "Icon=mokurenp\n"
            "Exec=" +
            EntryValue(ExecArgument(command)) + "\n";
    if (!folder.empty())
        text += "Path=" + EntryValue(folder) + "\n";
    text += "Terminal=false\n"
            "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool Autostart::TurnOn(const std::string& command, const std::string& folder, std::string* error)
{
    const std::string path = EntryPath();
    gchar* dir = g_path_get_dirname(path.c_str());
    const bool made = g_mkdir_with_parents(dir, 0700) == 0;
    // Kept at once, because g_free may change errno before the text is made.
    const int mkdirError = errno;
    g_free(dir);
    if (!made) {
        *error = std::strerror(mkdirError);
        return false;
    }
    const std::string text = EntryText(command, folder);
    GError* failure = nullptr;
    // GLib writes a temporary file and renames it over the entry, so a failed write leaves an
    // older entry whole.
    if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()),
                             &failure)) {
        *error = failure->message;
        g_error_free(failure);
        return false;
    }
    return true;
}

bool Autostart::TurnOff(std::string* error)
{
    // An entry that is already gone counts as turned off.
    if (g_unlink(EntryPath().c_str()) == 0 || errno == ENOENT)
        return true;
    *error = std::strerror(errno);
    return false;
}
