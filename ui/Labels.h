// Every text that the user sees, in one place. Wide literals keep the Japanese
// texts independent of the C library's current narrow encoding.
#pragma once

namespace Labels {
inline constexpr const wchar_t* kPaletteTitle = L"コントロールパレット";
inline constexpr const wchar_t* kProductName = L"もくれんぷ";
inline constexpr const wchar_t* kLogWindowTitle = L"Log window";
inline constexpr const wchar_t* kFoldTooltip = L"取り込みエリアの開閉";
inline constexpr const wchar_t* kHideTooltip = L"非表示";
// What assistive technology calls a note whose text is empty.
inline constexpr const wchar_t* kUntitledNote = L"ぴと";
inline constexpr const wchar_t* kMenuStayOnTop = L"最前面表示(&T)";
inline constexpr const wchar_t* kMenuDelete = L"削除(&D)";
inline constexpr const wchar_t* kDeleteCaption = L"ウィンドウの削除";
inline constexpr const wchar_t* kDeleteQuestion =
    L"このウィンドウを削除しますか\n注意）このウィンドウの中に含まれるウィンドウも削除されます";
inline constexpr const wchar_t* kCreateBox = L"ぴと生成";
inline constexpr const wchar_t* kCreateButton = L"ぴと出現";
inline constexpr const wchar_t* kListBox = L"ぴとリスト";
// The field above the tree that narrows it to the notes holding its words.
inline constexpr const wchar_t* kSearchHint = L"検索";
// The trash: the palette's button, its box and what the box says.
inline constexpr const wchar_t* kTrashButton = L"ゴミ箱";
inline constexpr const wchar_t* kTrashTitle = L"ゴミ箱";
inline constexpr const wchar_t* kTrashList = L"削除したぴと";
inline constexpr const wchar_t* kTrashRestore = L"元に戻す";
inline constexpr const wchar_t* kTrashClose = L"閉じる";
inline constexpr const wchar_t* kTrashEmpty = L"ゴミ箱は空です。";
// Filled with the note's first line and when it was deleted; the second
// with how many notes it held too.
inline constexpr const wchar_t* kTrashLine = L"%s（%s に削除）";
inline constexpr const wchar_t* kTrashLineHolding = L"%s（ほか %d 枚を含む、%s に削除）";
// A note whose text has no first line.
inline constexpr const wchar_t* kTrashNoText = L"（文字なし）";
inline constexpr const wchar_t* kTrayTooltip = L"もくれんぷ";
inline constexpr const wchar_t* kTrayRestore = L"パレットウィンドウ表示(&S)";
inline constexpr const wchar_t* kTrayExit = L"終了(&E)";
inline constexpr const wchar_t* kTrayHelp = L"ヘルプ(&H)";
inline constexpr const wchar_t* kTrayAbout = L"本ソフトについて(&A)";
inline constexpr const wchar_t* kTrayAutostart = L"ログイン時に起動(&L)";
inline constexpr const wchar_t* kAboutCaption = L"本ソフトについて";
// Filled with the major and minor version and the build number.
inline constexpr const wchar_t* kAboutVersion = L"バージョン: %d.%d (build %d)\n";
inline constexpr const wchar_t* kAboutCopyright = L"Copyright (C) もくれんぷの作者";
inline constexpr const wchar_t* kNoTrayIcon = L"Could not set icon.";
// The close button of the palette's notices and warnings.
inline constexpr const wchar_t* kBarClose = L"閉じる";
// Filled with the notes folder and the reason.
inline constexpr const wchar_t* kSaveFailed =
    L"ぴとを保存できません: %s\n(%s)\n保存できるまで数秒ごとにやり直します。";
// Filled with the help page's path.
inline constexpr const wchar_t* kHelpMissing = L"ヘルプのページが見つかりません: %s";
// Filled with what is opened and the reason.
inline constexpr const wchar_t* kCannotOpen =
    L"開けませんでした: %s\n(%s)\nブラウザなど、開くためのソフトが入っているか確かめてください。";
// Filled with the autostart entry's path and the reason.
inline constexpr const wchar_t* kAutostartFailed =
    L"ログイン時に起動する設定を変えられませんでした: %s\n(%s)";
// Filled with the most characters a note holds.
inline constexpr const wchar_t* kTextTooLong =
    L"ぴとに入る文字数の上限（%s 文字）を超えるため、入れられませんでした。";
// Followed by one line for each file concerned.
inline constexpr const wchar_t* kStoreNotice =
    L"ぴとのフォルダに読めないファイルや直したファイルがありました。元のファイルは残してあります。";
// Followed by the first line of each note made.
inline constexpr const wchar_t* kCopiesNotice =
    L"同期ツールが残した競合コピーを、ぴととして取り込みました:";
// Followed by the first line of each note concerned.
inline constexpr const wchar_t* kSplitNotice =
    L"同じぴとがほかの場所でも書き換えられていました。両方の文字を残し、ぴとを並べて置きました:";
inline constexpr const wchar_t* kKeptNotice =
    L"ほかの場所で削除されたぴとを、こちらで書き換えていたので残しました:";
// Followed by the folder each came from.
inline constexpr const wchar_t* kRescuedNotice = L"前回の終了で保存できなかったぴとを戻しました:";
} // namespace Labels
