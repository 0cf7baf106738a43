// Every text that the user sees, in one place. Wide literals keep the Japanese
// texts independent of the C library's current narrow encoding.
#pragma once

namespace Labels {
inline constexpr const wchar_t* kPaletteTitle = L"コントロールパレット";
inline constexpr const wchar_t* kProductName = L"もくれんぷ";
inline constexpr const wchar_t* kLogWindowTitle = L"Log window";
inline constexpr const wchar_t* kFoldTooltip = L"取り込みエリアの開閉";
inline constexpr const wchar_t* kHideTooltip = L"非表示";
} // namespace Labels
