#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_LINE_READER_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_LINE_READER_H

// What another process says, line by line, waited for until a deadline: the
// display number that Xvfb writes on a pipe, the address that dbus-daemon
// writes, what a desktop's command writes into a named pipe, and what weston
// appends to its log.

#include "deadline.h"
#include "file_descriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace xautomation {

class LineReader {
  public:
    // The reading end of a pipe or a named pipe (FIFO): its lines end when
    // every writer has closed it.
    explicit LineReader(FileDescriptor reading);
    // A file that another process appends to, a log, from its start: its
    // lines end only with the deadline, since a writer may add more at any
    // time; each change is seen through inotify. Throws std::system_error
    // when the file cannot be opened or watched.
    explicit LineReader(const std::filesystem::path &file);

    // The next whole line, without its end, once it has come. Nothing when
    // the deadline passes, the writing side closes, `alsoEndsOn` (a
    // descriptor, -1 for none: a child's ChildProcess::exitNotice(), say)
    // becomes readable or a signal interrupts the wait first.
    std::optional<std::string> next(const Deadline &deadline, int alsoEndsOn = -1);

  private:
    // Reads what has come; false once the writing side has closed.
    bool readAvailable();
    // The first whole line of what has been read, taken from it.
    std::optional<std::string> wholeLine();

    FileDescriptor source_;
    FileDescriptor changes_; // inotify's, for a file; none for a pipe
    std::string unread_;
};

} // namespace xautomation

#endif
