/*
 * Checks how the interface's language is chosen and how its texts then come out. The choice is
 * tried on lists of locale names with invented catalogues, the lookup of a catalogue on a
 * temporary folder, and the whole set-up on the environment variables. The last works on state of
 * the whole process, so each case clears the variables, sets its own, calls setlocale and only
 * then SetUp, and the order of the cases matters.
 */
#include "note/model/Translation.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <libintl.h>
#include <set>
#include <string>
#include <vector>

namespace {
// The names are tried in order. Japanese needs no catalogue and is also the answer when no name
// fits; "C" and "POSIX" choose nothing themselves. With "fr", "en", "C" and only an English
// catalogue, "fr" is passed over and "en" is taken.
TEST(Translation, ChoosesTheFirstLanguageThatIsOwnOrHasACatalogue)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::set<std::string> catalogues;
        const char* chosen;
    };
    const std::set<std::string> english = {"en"};
    const Case cases[] = {
        {"an English locale", {"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C"}, english, "en"},
        {"a Japanese locale", {"ja_JP.UTF-8", "ja_JP", "ja.UTF-8", "ja", "C"}, english, "ja"},
        {"the C locale", {"C.UTF-8", "C"}, english, "ja"},
        {"POSIX", {"POSIX"}, english, "ja"},
        {"a language without a catalogue", {"fr_FR.UTF-8", "fr_FR", "fr", "C"}, english, "ja"},
        {"LANGUAGE=fr:en", {"fr", "en", "C"}, english, "en"},
        {"Japanese asked before English", {"de", "ja", "en", "C"}, english, "ja"},
        {"the English catalogue missing", {"en_GB.UTF-8", "en_GB", "en", "C"}, {}, "ja"},
        {"a catalogue of a country's own", {"en_GB", "en", "C"}, {"en_GB", "en"}, "en_GB"},
        {"nothing at all", {}, english, "ja"},
        {"an empty entry", {"", "en"}, english, "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            Translation::Choose(
                c.names, [&](const std::string& name) { return c.catalogues.count(name) > 0; }),
            c.chosen);
    }
}

TEST(Translation, ACatalogueIsLookedForAsALanguageNeverAsAPath)
{
    gchar* folder = g_dir_make_tmp("translation-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string base = folder;
    ASSERT_EQ(g_mkdir_with_parents((base + "/en/LC_MESSAGES").c_str(), 0700), 0);
    // An empty file will do, since only its presence is tested.
    ASSERT_TRUE(
        g_file_set_contents((base + "/en/LC_MESSAGES/mokurenp.mo").c_str(), "", 0, nullptr));
    // This makes "../x", looked for from the folder "en" below, lead to a file that exists. It
    // must then be refused for its form, as must "./en" and "en/../en".
    ASSERT_EQ(g_mkdir_with_parents((base + "/x/LC_MESSAGES").c_str(), 0700), 0);
    ASSERT_TRUE(g_file_set_contents((base + "/x/LC_MESSAGES/mokurenp.mo").c_str(), "", 0, nullptr));
    EXPECT_TRUE(Translation::HasCatalogue(base, "en"));
    EXPECT_FALSE(Translation::HasCatalogue(base, "fr"));
    for (const char* hostile : {"../", "en/../en", "./en", "..", ""})
        EXPECT_FALSE(Translation::HasCatalogue(base, hostile)) << hostile;
    EXPECT_FALSE(Translation::HasCatalogue(base + "/en", "../x"));
    std::string remove = "rm -rf '" + base + "'";
    EXPECT_EQ(std::system(remove.c_str()), 0);
    g_free(folder);
}

// The environment of a test as a user has it, given back at its end.
class UserEnvironment
{
public:
    UserEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // Whether the variable was set is kept apart from its value, as an empty variable is
            // not the same as none.
            _saved.emplace_back(value != nullptr, value ? value : "");
            g_unsetenv(name);
        }
        // SetUp puts its choice into LANGUAGE, so what an earlier case recorded as the user's must
        // not carry over.
        Translation::ForgetUserLanguageForTesting();
    }
    // Gives back the variables only; the locale and the catalogues in use stay as the last case
    // left them.
    ~UserEnvironment()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (_saved[i].first)
                g_setenv(kNames[i], _saved[i].second.c_str(), TRUE);
            else
                g_unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> _saved;
};

// The real catalogues of the build: the language that the variables ask for
// gives its texts, and every domain of the process is asked in it.
TEST(Translation, TheEnvironmentChoosesTheCatalogue)
{
    struct Case
    {
        const char* lang;
        const char* language; // LANGUAGE, or null
        const char* folder;
        const char* chosen;
        const char* title;
    };
    // Japanese first: GLib decides at its first translation whether it
    // translates at all.
    const Case cases[] = {
        {"C.UTF-8", nullptr, MOKURENP_LOCALE_DIR, "ja", "コントロールパレット"},
        {"en_US.UTF-8", nullptr, MOKURENP_LOCALE_DIR, "en", "Control Palette"},
        {"ja_JP.UTF-8", nullptr, MOKURENP_LOCALE_DIR, "ja", "コントロールパレット"},
        {"C", nullptr, MOKURENP_LOCALE_DIR, "ja", "コントロールパレット"},
        {"fr_FR.UTF-8", "fr:en", MOKURENP_LOCALE_DIR, "en", "Control Palette"},
        {"C.UTF-8", "fr:en", MOKURENP_LOCALE_DIR, "en", "Control Palette"},
        {"en_US.UTF-8", nullptr, "/nonexistent", "ja", "コントロールパレット"},
        {"en_US.UTF-8", "ja", MOKURENP_LOCALE_DIR, "ja", "コントロールパレット"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " LANGUAGE=" + (c.language ? c.language : "(unset)") +
                     " in " + c.folder);
        UserEnvironment user;
        g_setenv("LANG", c.lang, TRUE);
        if (c.language)
            g_setenv("LANGUAGE", c.language, TRUE);
        // Takes the locale from the variables just set, so it has to come after them.
        std::setlocale(LC_ALL, "");
        Translation::SetUp(c.folder);
        EXPECT_EQ(Translation::Language(), c.chosen);
        const bool english = std::string(c.chosen) == "en";
        EXPECT_STREQ(Translation::Tr("コントロールパレット"), c.title);
        // The toolkit's and the system's catalogues are asked in the same.
        EXPECT_STREQ(g_getenv("LANGUAGE"), c.chosen);
        // As GLib asks its own catalogue: in UTF-8.
        bind_textdomain_codeset("glib20", "UTF-8");
        // The Japanese text comes from GLib's own catalogue, which must be installed where the
        // test runs. In English the message asked for is itself the answer.
        EXPECT_STREQ(g_dgettext("glib20", "Operation not supported"),
                     english ? "Operation not supported" : "サポートしていない操作です");
        // In the "C" locale gettext ignores LANGUAGE, so even a start with LANG=C must end in
        // another locale for messages.
        EXPECT_STRNE(std::setlocale(LC_MESSAGES, nullptr), "C");
        // What the user set stays his for the programs started from here.
        EXPECT_EQ(Translation::UserLanguageVariableWasSet(), c.language != nullptr);
        // LANGUAGE itself holds the choice by now: "fr:en" has become "en", while the user's value
        // must still read "fr:en".
        if (c.language) {
            EXPECT_EQ(Translation::UserLanguageVariable(), c.language);
        }
        // A reason of the system's in another language than the
        // interface's is left out.
        EXPECT_EQ(Translation::Reason("Operation not supported"),
                  english ? "Operation not supported" : "");
        // A Japanese reason is expected back unchanged under either language.
        EXPECT_EQ(Translation::Reason("サポートしていない操作です"), "サポートしていない操作です");
        EXPECT_EQ(Translation::Reason(""), "");
    }
}
} // namespace
