/*
 * Turns the arguments and two environment values into answers without printing or exiting: the
 * caller acts on the returned action and writes the texts itself.
 */
#include "app/CommandLine.h"

#include "app/Version.h"
#include "note/model/Translation.h"

CommandLine::Action CommandLine::Decide(const std::vector<std::string>& args)
{
    // Searched in a pass of its own, so that help or version wins over an unknown argument before
    // it: "-x --help" gives Help, not Wrong.
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h")
            return Action::Help;
        if (arg == "--version")
            return Action::Version;
    }
    // No arguments at all, or the switch given twice, still end in Run.
    for (const std::string& arg : args)
        if (arg != "-logwindow")
            return Action::Wrong;
    return Action::Run;
}

std::string CommandLine::Usage()
{
    return Translation::Tr(
        "使い方: mokurenp [-logwindow]\n"
        "        mokurenp --help | --version\n"
        "\n"
        "入れ子にできる付箋（ぴと）をデスクトップに貼ります。ぴとは作業フォルダに\n"
        "保存します: settings.txt と、ぴとごとに一つの Tag<n>.txt です。\n"
        "\n"
        "  -logwindow   プログラムのしていることを「Log window」という題のウィンドウに表示する\n"
        "  --help       この説明を表示して終わる\n"
        "  --version    バージョンを表示して終わる\n"
        "\n"
        "X サーバーが必要です。Wayland のセッションでは XWayland を通して動きます。\n");
}

std::string CommandLine::VersionLine()
{
    // Not passed through Tr, so the line reads the same in every language.
    return "mokurenp " + std::to_string(Version::kMajor) + "." + std::to_string(Version::kMinor) +
           " (build " + std::to_string(Version::kBuild) + ")\n";
}

std::string CommandLine::DisplayProblem(const std::string& display, const std::string& wayland)
{
    // Only tests that a name is set, without connecting; under XWayland both variables are set,
    // and this one decides.
    if (!display.empty())
        return std::string();
    if (!wayland.empty())
        return Translation::Tr("この Wayland のセッションには X サーバーがありません（DISPLAY "
                               "が設定されていません）。mokurenp には XWayland が必要です。"
                               "セッションの設定で有効にできます");
    return Translation::Tr("ぴとを表示する X サーバーがありません（DISPLAY が設定されていません）");
}
