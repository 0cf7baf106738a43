// The interface's language for the program's texts and the toolkit's own
// (the buttons of its boxes, its log window's menus), one language for both.
#pragma once

#include <string>

namespace InterfaceLanguage {
// Chooses the language from the environment and the program's catalogues in
// `folder` (Translation::SetUp), and gives the toolkit's texts the same
// language through its own catalogue. Call once the toolkit has started.
void SetUp(const std::string& folder);
} // namespace InterfaceLanguage
