// A file system's limit on the size of a file, for this process while the object lives: a
// write past it fails with EFBIG ("File too large") instead of ending the process. A large
// document then fails where a smaller one of the same log still fits, as on a file system
// with a small largest file or a nearly full disk.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace kvd::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // Ignored, the signal of a write past the limit leaves the write's error alone.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before_;
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit before_{};
    void (*previous_)(int) = SIG_DFL;
};

}  // namespace kvd::test
