// Every text that the user sees, in one place, in the interface's language.
// The Japanese texts are the message ids of the program's catalogues
// (po/mokurenp.pot, made by scripts/update-po); the few that stay English in
// every language say "not translated". Literals are UTF-8, converted as
// such whatever the C library's current encoding.
#pragma once

#include <wx/string.h>

#include "note/model/Translation.h"

namespace Labels {
// The text of `msgid` in the interface's language.
inline wxString Tr(const char* msgid)
{
    return wxString::FromUTF8(Translation::Tr(msgid));
}
// The same for a text with a number.
inline wxString TrN(const char* msgid, const char* plural, unsigned long n)
{
    return wxString::FromUTF8(Translation::TrN(msgid, plural, n));
}
// `withReason` filled with `subject` and a reason that the system gave, or
// `without` filled with `subject` alone where the reason is not in the
// interface's language (the log has it).
inline wxString WithReason(const wxString& withReason, const wxString& without,
                           const wxString& subject, const wxString& reason)
{
    const wxString told = wxString::FromUTF8(Translation::Reason(reason.utf8_string()));
    return told.empty() ? wxString::Format(without, subject)
                        : wxString::Format(withReason, subject, told);
}

inline wxString PaletteTitle()
{
    return Tr("コントロールパレット");
}
inline wxString ProductName()
{
    return Tr("もくれんぷ");
}
// not translated: the log window's title, the same in every language
inline wxString LogWindowTitle()
{
    return "Log window";
}
inline wxString FoldTooltip()
{
    return Tr("取り込みエリアの開閉");
}
inline wxString HideTooltip()
{
    return Tr("非表示");
}
// What assistive technology calls a note whose text is empty.
inline wxString UntitledNote()
{
    return Tr("ぴと");
}
inline wxString MenuStayOnTop()
{
    return Tr("最前面表示(&T)");
}
inline wxString MenuDelete()
{
    return Tr("削除(&D)");
}
inline wxString DeleteCaption()
{
    return Tr("ウィンドウの削除");
}
inline wxString DeleteQuestion()
{
    return Tr(
        "このウィンドウを削除しますか\n注意）このウィンドウの中に含まれるウィンドウも削除されます");
}
inline wxString CreateBox()
{
    return Tr("ぴと生成");
}
inline wxString CreateButton()
{
    return Tr("ぴと出現");
}
inline wxString ListBox()
{
    return Tr("ぴとリスト");
}
// The field above the tree that narrows it to the notes holding its words.
inline wxString SearchHint()
{
    return Tr("検索");
}
// The trash: the palette's button, its box and what the box says.
inline wxString TrashButton()
{
    return Tr("ゴミ箱");
}
inline wxString TrashTitle()
{
    return Tr("ゴミ箱");
}
inline wxString TrashList()
{
    return Tr("削除したぴと");
}
inline wxString TrashRestore()
{
    return Tr("元に戻す");
}
inline wxString TrashClose()
{
    return Tr("閉じる");
}
inline wxString TrashEmpty()
{
    return Tr("ゴミ箱は空です。");
}
// Filled with the note's first line and when it was deleted; the second
// with how many notes it held too.
inline wxString TrashLine()
{
    return Tr("%s（%s に削除）");
}
inline wxString TrashLineHolding(unsigned long held)
{
    return TrN("%s（ほか %d 枚を含む、%s に削除）", "%s（ほか %d 枚を含む、%s に削除）", held);
}
// A note whose text has no first line.
inline wxString TrashNoText()
{
    return Tr("（文字なし）");
}
inline wxString TrayTooltip()
{
    return Tr("もくれんぷ");
}
inline wxString TrayRestore()
{
    return Tr("パレットウィンドウ表示(&S)");
}
inline wxString TrayExit()
{
    return Tr("終了(&E)");
}
inline wxString TrayHelp()
{
    return Tr("ヘルプ(&H)");
}
inline wxString TrayAbout()
{
    return Tr("本ソフトについて(&A)");
}
inline wxString TrayAutostart()
{
    return Tr("ログイン時に起動(&L)");
}
inline wxString AboutCaption()
{
    return Tr("本ソフトについて");
}
// Filled with the major and minor version and the build number.
inline wxString AboutVersion()
{
    return Tr("バージョン: %d.%d (build %d)\n");
}
inline wxString AboutCopyright()
{
    return Tr("Copyright (C) もくれんぷの作者");
}
// not translated: what the tray says without a tray, the same in every language
inline wxString NoTrayIcon()
{
    return "Could not set icon.";
}
// The close button of the palette's notices and warnings.
inline wxString BarClose()
{
    return Tr("閉じる");
}
// Filled with the notes folder and the reason.
inline wxString SaveFailed(const wxString& folder, const wxString& reason)
{
    return WithReason(Tr("ぴとを保存できません: %s\n(%s)\n保存できるまで数秒ごとにやり直します。"),
                      Tr("ぴとを保存できません: %s\n保存できるまで数秒ごとにやり直します。"),
                      folder, reason);
}
// Filled with the help page's path.
inline wxString HelpMissing()
{
    return Tr("ヘルプのページが見つかりません: %s");
}
// Filled with what is opened and the reason.
inline wxString CannotOpen(const wxString& what, const wxString& reason)
{
    return WithReason(
        Tr("開けませんでした: "
           "%s\n(%s)\nブラウザなど、開くためのソフトが入っているか確かめてください。"),
        Tr("開けませんでした: %s\nブラウザなど、開くためのソフトが入っているか確かめてください。"),
        what, reason);
}
// Filled with the autostart entry's path and the reason.
inline wxString AutostartFailed(const wxString& path, const wxString& reason)
{
    return WithReason(Tr("ログイン時に起動する設定を変えられませんでした: %s\n(%s)"),
                      Tr("ログイン時に起動する設定を変えられませんでした: %s"), path, reason);
}
// Filled with the most characters a note holds.
inline wxString TextTooLong()
{
    return Tr("ぴとに入る文字数の上限（%s 文字）を超えるため、入れられませんでした。");
}
// Followed by one line for each file concerned.
inline wxString StoreNotice()
{
    return Tr("ぴとのフォルダに読めないファイルや直したファイルがありました。元のファイルは残してあ"
              "ります。");
}
// Followed by the first line of each note made.
inline wxString CopiesNotice()
{
    return Tr("同期ツールが残した競合コピーを、ぴととして取り込みました:");
}
// Followed by the first line of each note concerned.
inline wxString SplitNotice()
{
    return Tr("同じぴとがほかの場所でも書き換えられていました。両方の文字を残し、ぴとを並べて置きま"
              "した:");
}
inline wxString KeptNotice()
{
    return Tr("ほかの場所で削除されたぴとを、こちらで書き換えていたので残しました:");
}
// Followed by the folder each came from.
inline wxString RescuedNotice()
{
    return Tr("前回の終了で保存できなかったぴとを戻しました:");
}
} // namespace Labels
