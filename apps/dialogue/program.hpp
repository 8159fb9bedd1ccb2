// The dialogue program as a whole: what `varnholt` does when started without arguments.
#pragma once

namespace dialogue {

// Runs the dialogue and every file it names; the exit status: 0, or 1 after
// a failure that stopped the run (one line on stderr).
int runProgram();

}  // namespace dialogue
