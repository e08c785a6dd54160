#pragma once

namespace verdanth::app {

// What the process needs before anything else runs; main() calls it first.
//
// SIGXFSZ is ignored: writing the working copy past the file-size limit (ulimit -f) then
// fails with EFBIG, which the start-up reports and cleans up after, instead of killing the
// program with the copy half written.
void prepareProcess();

} // namespace verdanth::app
