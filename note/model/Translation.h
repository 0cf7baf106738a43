// The interface's language, one at a time. The program's own texts are
// Japanese and are their own message ids; a catalogue of the program's
// domain ("mokurenp", GNU gettext's .mo files under the locale folder)
// gives another language. The C library's gettext looks them up, so that the
// texts of GTK, GLib and the C library that the program shows (the reason
// of a failure, a button of GTK's) come through the same language choice.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Translation {
// The gettext domain of the program's catalogues.
inline constexpr const char* kDomain = "mokurenp";
// The program's own language: the language of its message ids.
inline constexpr const char* kOwnLanguage = "ja";

// The language for a list of names in the order of the user's preference
// (GLib's g_get_language_names: LANGUAGE's entries, then LC_ALL,
// LC_MESSAGES or LANG, each with its shorter forms, then "C"): the first
// that is the program's own (Japanese, "C" or "POSIX") or that has a
// catalogue (`hasCatalogue` is asked with the name as it stands: "en_US",
// "en"). Japanese when none is.
std::string Choose(const std::vector<std::string>& names,
                   const std::function<bool(const std::string&)>& hasCatalogue);

// Whether `folder` holds the program's catalogue for `name`.
bool HasCatalogue(const std::string& folder, const std::string& name);

// Chooses the language from the environment and the catalogues in
// `folder`, and makes the C library's gettext give it for every domain:
// the program's, the toolkit's and the system's. Call before any text is
// looked up. The environment's LANGUAGE is set to the choice;
// UserLanguageVariable() is what it was. Called again with the same folder
// (once the toolkit has set the locale again), it keeps the choice and the
// environment and mends the messages' locale alone.
void SetUp(const std::string& folder);
// The next SetUp chooses anew, from the user's LANGUAGE as first found (a
// test that changes the locale's variables).
void ChooseAgainForTesting();
// The same, taking LANGUAGE as the user's again (a test that sets up the
// environment of another user).
void ForgetUserLanguageForTesting();

// The chosen language ("ja" before SetUp).
const std::string& Language();
// Whether it is the program's own.
bool IsOwnLanguage();
// The catalogue folder given to SetUp.
const std::string& CatalogueFolder();
// LANGUAGE as the user set it (empty when unset), for the programs that
// the program starts: they choose their language as the user asked.
const std::string& UserLanguageVariable();
bool UserLanguageVariableWasSet();

// The text of `msgid` in the interface's language, as UTF-8.
const char* Tr(const char* msgid);
// `msgid` itself, marked as a text of the catalogues (looked up later with
// Tr, or kept in the program's own language where a file holds each
// language).
constexpr const char* Mark(const char* msgid)
{
    return msgid;
}
// The same for a text with a number: `plural` is the id's plural form, used
// when no catalogue is (Japanese has one form for every number).
const char* TrN(const char* msgid, const char* plural, unsigned long n);

// A reason that the system gave (GLib, GIO, the C library) as the interface
// may show it: the reason itself, or empty where it is not in the
// interface's language (an English reason in the Japanese interface, where
// a system catalogue is missing). The log keeps the reason as given.
std::string Reason(const std::string& reason);
} // namespace Translation
