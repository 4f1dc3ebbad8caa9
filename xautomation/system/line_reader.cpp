#include "line_reader.h"

#include "signals.h"

#include <array>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace xautomation {

LineReader::LineReader(FileDescriptor reading) : source_(std::move(reading))
{
    // Whatever has come is read, and no more: the wait is poll's.
    const int flags = fcntl(source_.get(), F_GETFL);
    if (flags < 0 || fcntl(source_.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "fcntl(O_NONBLOCK)");
}

LineReader::LineReader(const std::filesystem::path &file)
    : changes_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
{
    // Watched before it is first read, so that nothing written in between
    // goes unseen.
    if (!changes_.valid())
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    if (inotify_add_watch(changes_.get(), file.c_str(), IN_MODIFY) < 0)
        throw std::system_error(errno, std::generic_category(),
                                "inotify_add_watch " + file.string());
    source_ = FileDescriptor(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source_.valid())
        throw std::system_error(errno, std::generic_category(), "open " + file.string());
}

bool LineReader::readAvailable()
{
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = read(source_.get(), buffer.data(), buffer.size());
        if (got > 0) {
            unread_.append(buffer.data(), static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return true;
        // The end of a file is only the end of what has been appended so far.
        return changes_.valid() && got == 0;
    }
}

std::optional<std::string> LineReader::wholeLine()
{
    const auto end = unread_.find('\n');
    if (end == std::string::npos)
        return std::nullopt;
    std::string line = unread_.substr(0, end);
    unread_.erase(0, end + 1);
    return line;
}

std::optional<std::string> LineReader::next(const Deadline &deadline, int alsoEndsOn)
{
    // A file may hold lines already. A pipe is read only once poll says so,
    // since a named pipe that no writer has opened yet reads as ended.
    bool open = !changes_.valid() || readAvailable();
    for (;;) {
        if (auto line = wholeLine())
            return line;
        if (!open || deadline.passed() || interrupted() != 0)
            return std::nullopt;
        const int watched = changes_.valid() ? changes_.get() : source_.get();
        std::array<pollfd, 2> fds{{{watched, POLLIN, 0}, {alsoEndsOn, POLLIN, 0}}};
        const int ready = poll(fds.data(), alsoEndsOn >= 0 ? 2 : 1, deadline.pollTimeout());
        if (ready < 0 && errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "poll");
        if (ready > 0 && fds[0].revents != 0) {
            if (changes_.valid()) {
                // Only that it changed matters; the file says what.
                std::array<char, 4096> events{};
                while (read(changes_.get(), events.data(), events.size()) > 0) {
                }
            }
            open = readAvailable();
        }
        // What came before the end still counts.
        if (ready > 0 && alsoEndsOn >= 0 && fds[1].revents != 0) {
            if (changes_.valid())
                readAvailable();
            return wholeLine();
        }
    }
}

} // namespace xautomation
