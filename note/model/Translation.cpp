#include "note/model/Translation.h"

#include <glib.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

namespace Translation {
namespace {
bool setUp = false;
std::string chosen = kOwnLanguage;
std::string folderGiven;
bool userRemembered = false;
bool userSet = false;
std::string userValue;

bool StartsWith(const std::string& name, const char* prefix)
{
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// The program's own language: Japanese, and the C and POSIX locales (in
// any of their codesets).
bool IsOwn(const std::string& name)
{
    if (name == "C" || name == "POSIX" || StartsWith(name, "C.") || StartsWith(name, "POSIX."))
        return true;
    return name == kOwnLanguage || StartsWith(name, "ja_") || StartsWith(name, "ja.") ||
           StartsWith(name, "ja@");
}

bool MessagesAreC()
{
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    return !messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0;
}
} // namespace

std::string Choose(const std::vector<std::string>& names,
                   const std::function<bool(const std::string&)>& hasCatalogue)
{
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        if (IsOwn(name))
            return kOwnLanguage;
        if (hasCatalogue(name))
            return name;
    }
    return kOwnLanguage;
}

bool HasCatalogue(const std::string& folder, const std::string& name)
{
    // A name from the environment is a language, never a path.
    if (name.empty() || name[0] == '.' || name.find('/') != std::string::npos)
        return false;
    gchar* path =
        g_build_filename(folder.c_str(), name.c_str(), "LC_MESSAGES", "mokurenp.mo", nullptr);
    const bool found = g_file_test(path, G_FILE_TEST_IS_REGULAR);
    g_free(path);
    return found;
}

void SetUp(const std::string& folder)
{
    // Chosen already (before the toolkit started, which set the locale
    // again): the environment stays as it is, now that threads may read it.
    if (setUp && folder == folderGiven) {
        if (MessagesAreC())
            std::setlocale(LC_MESSAGES, "C.UTF-8");
        return;
    }
    // The user's LANGUAGE is the one found first; later the program's own.
    if (!userRemembered) {
        const char* value = std::getenv("LANGUAGE");
        userSet = value != nullptr;
        userValue = value ? value : "";
        userRemembered = true;
    }
    // The user's own preference, also when chosen before.
    if (userSet)
        g_setenv("LANGUAGE", userValue.c_str(), TRUE);
    else
        g_unsetenv("LANGUAGE");
    std::vector<std::string> names;
    for (const gchar* const* name = g_get_language_names_with_category("LC_MESSAGES");
         name && *name; ++name)
        names.emplace_back(*name);
    chosen =
        Choose(names, [&folder](const std::string& name) { return HasCatalogue(folder, name); });
    folderGiven = folder;
    bindtextdomain(kDomain, folder.c_str());
    bind_textdomain_codeset(kDomain, "UTF-8");
    // The default domain stays the C library's: GLib (and so GTK) stops
    // translating every domain when the default one has no catalogue for the
    // language, as the program's own language has none.

    // Every domain in the one language: the C library's gettext reads
    // LANGUAGE first, but ignores it under the C locale's messages, which
    // the C.UTF-8 locale (always there) replaces for messages alone.
    g_setenv("LANGUAGE", chosen.c_str(), TRUE);
    if (MessagesAreC())
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    setUp = true;
}

void ChooseAgainForTesting()
{
    setUp = false;
}

void ForgetUserLanguageForTesting()
{
    userRemembered = false;
    setUp = false;
}

const std::string& Language()
{
    return chosen;
}

bool IsOwnLanguage()
{
    return chosen == kOwnLanguage;
}

const std::string& CatalogueFolder()
{
    return folderGiven;
}

const std::string& UserLanguageVariable()
{
    return userValue;
}

bool UserLanguageVariableWasSet()
{
    return userRemembered ? userSet : std::getenv("LANGUAGE") != nullptr;
}

const char* Tr(const char* msgid)
{
    // Before the choice (tests of windows alone) the program's own texts.
    return setUp ? dgettext(kDomain, msgid) : msgid;
}

const char* TrN(const char* msgid, const char* plural, unsigned long n)
{
    if (!setUp)
        return n == 1 ? msgid : plural;
    return dngettext(kDomain, msgid, plural, n);
}

std::string Reason(const std::string& reason)
{
    if (!IsOwnLanguage())
        return reason;
    // A system catalogue in the program's language gives Japanese; a reason
    // of ASCII alone is the untranslated English text.
    for (const char c : reason)
        if (static_cast<unsigned char>(c) >= 0x80)
            return reason;
    return std::string();
}
} // namespace Translation
