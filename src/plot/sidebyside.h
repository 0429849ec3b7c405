// Two drawings at once although the plot library has one global state: the
// second is drawn by a copy of this process (fork), which has a copy of that
// state of its own, while this process draws the first.
#pragma once

#include <functional>

namespace sylvanex {

// Runs `inChild` in a child process and `here` in this one at the same time,
// and returns when both are done. A FatalStop thrown in the child (a file it
// cannot write) is thrown here, with its lines and status, after `here` has
// finished; one thrown by `here` is thrown after the child has ended. The
// child shares nothing with this process after the fork: what it does must
// reach files only (it leaves with _exit, so it flushes no buffer of this
// process and runs no exit handler), and it runs its loops on one thread.
// Where a process cannot be made, `inChild` runs here after `here`.
void drawSideBySide(const std::function<void()>& here, const std::function<void()>& inChild);

}  // namespace sylvanex
