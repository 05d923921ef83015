// util-linux's `flock FILE sleep 60`: another program holding a lock file of ours, as a
// user's script would. It and the command it runs (which inherits the lock) end with the scope.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace kvd::test {

class FlockCommand {
  public:
    explicit FlockCommand(const std::filesystem::path& file) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            ::execlp("flock", "flock", file.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::setpgid(pid_, pid_);  // whichever of the two comes first
        for (int k = 0; k < 1000 && !HeldByAnother(file); ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        held_ = HeldByAnother(file);
    }
    ~FlockCommand() {
        ::kill(-pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    FlockCommand(const FlockCommand&) = delete;
    FlockCommand& operator=(const FlockCommand&) = delete;

    // Whether the command got its lock (false: no flock command here).
    bool Holds() const { return held_; }

    static bool HeldByAnother(const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }

  private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace kvd::test
