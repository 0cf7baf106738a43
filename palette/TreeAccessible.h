// The palette's tree as assistive technology finds it: every item that
// shows is a tree item named by its note's first line, at its level,
// opened or closed, checked while its note is shown; its actions are those
// of a click on its text, a click on its icon and its expand button.
#pragma once

class MyTreeCtrl;

namespace TreeAccessible {
// Gives `tree` its accessible items for as long as it lives.
void Attach(MyTreeCtrl* tree);
} // namespace TreeAccessible
