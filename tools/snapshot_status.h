#ifndef THREEPOINTS_TOOLS_SNAPSHOT_STATUS_H
#define THREEPOINTS_TOOLS_SNAPSHOT_STATUS_H

// The snapshot tool's exit statuses, one for each outcome, so that a script
// looping over a class's programs can tell a picture that differs from a
// program that crashed, and both from a mistake in its own command line.
// --help and the README list them in this order.
namespace snapshot_status {

inline constexpr int kWritten = 0;       // written; with --expect, the task matches
inline constexpr int kDiffers = 1;       // written, and it differs from the task
inline constexpr int kMisuse = 2;        // a wrong option, or a reference that cannot be read
inline constexpr int kProgramEnded = 3;  // the program ended by itself before its picture was taken
inline constexpr int kProgramKilled = 4; // the program was killed by a signal (it crashed)
inline constexpr int kNeverPainted = 5;  // its window was never painted, or never settled, in time
inline constexpr int kNoWindow = 6;      // it showed no window in time
inline constexpr int kTrouble = 7;       // the tool could not do its own part (no X server, say)
// Interrupted by a signal: 128 plus its number, as shells report it.

} // namespace snapshot_status

#endif
