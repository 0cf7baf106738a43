#pragma once

// When start-up is over as the user sees it: every window that start-up
// shows is mapped on the X server and has drawn what the server asked it to
// draw. A window's own idea of being viewable comes as soon as it asks to be
// mapped, before the window manager has mapped it; this asks the server.
namespace FirstPaint {
// Starts to follow the X server's unmaps of the program's windows, before
// any of them is mapped. Call it once, early.
void Watch();

// True when every shown top-level window of the toolkit is viewable on the
// X server and, after a round trip to the server, every expose that came
// for it has been drawn. A window that no expose reaches (all of it under
// others) counts as soon as it is viewable. While it is false, the loop
// wakes for another idle time soon.
bool Done();
} // namespace FirstPaint
