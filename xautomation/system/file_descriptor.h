#ifndef THREEPOINTS_XAUTOMATION_SYSTEM_FILE_DESCRIPTOR_H
#define THREEPOINTS_XAUTOMATION_SYSTEM_FILE_DESCRIPTOR_H

namespace xautomation {

// A file descriptor of this process's own, closed when it goes.
class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : fd_(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    // The descriptor, -1 for none.
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes it now.
    void reset();
    // Hands it over unclosed.
    int release();

  private:
    int fd_ = -1;
};

// The two ends of a pipe, each closed on exec (a child is handed one
// through ChildProcess::Options::inheritedFds).
struct Pipe {
    FileDescriptor reading;
    FileDescriptor writing;
};
// Throws std::system_error when the pipe cannot be made.
Pipe makePipe();

} // namespace xautomation

#endif
