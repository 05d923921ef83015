// Whether the servers of the preferred KML style icons can be reached. A map viewer offline
// cannot fetch them either, so each style falls back to an icon of the marker server.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kvd {

class IconReachability {
  public:
    virtual ~IconReachability() = default;
    virtual bool CanConnect(std::string_view host) = 0;
};

// For tests, benchmarks, demos and --offline: never touches the network.
class OfflineIconReachability final : public IconReachability {
  public:
    bool CanConnect(std::string_view) override { return false; }
};

// How long the icon servers are asked, in all, name look-ups included.
inline constexpr std::chrono::milliseconds kIconCheckLimit{300};

// A TCP connection to each icon server, asked once for the object's whole life (a command
// line run, a desktop program's run), so that every log converted meanwhile gets the same
// icons. The first question asks every known host at once, and the whole check ends at the
// limit: each host is looked up and connected to on a thread of its own, no longer waited for
// once the limit has passed (a name look-up cannot be bounded portably). A host that has not
// answered by then counts as unreachable. Safe to share between threads.
class NetworkIconReachability final : public IconReachability {
  public:
    using Clock = std::chrono::steady_clock;
    // Connects to host:port before the deadline: the look-up and the connection.
    using Connect =
        std::function<bool(const std::string& host, uint16_t port, Clock::time_point deadline)>;

    // `hosts`: asked together with the first host asked. `connect` and `now` are seams for
    // tests: the platform's ConnectBefore and the steady clock.
    explicit NetworkIconReachability(uint16_t port = 80,
                                     std::chrono::milliseconds limit = kIconCheckLimit,
                                     std::vector<std::string> hosts = {}, Connect connect = {},
                                     std::function<Clock::time_point()> now = {});
    bool CanConnect(std::string_view host) override;

  private:
    void CheckAll(std::string_view first);

    uint16_t port_;
    std::chrono::milliseconds limit_;
    std::vector<std::string> hosts_;
    Connect connect_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    bool checked_ = false;                              // guarded by mutex_
    std::map<std::string, bool, std::less<>> answers_;  // guarded by mutex_
};

// Asks inner once per host and remembers the answer; one lives for one conversion.
class CachedIconReachability final : public IconReachability {
  public:
    explicit CachedIconReachability(IconReachability& inner) : inner_(inner) {}
    bool CanConnect(std::string_view host) override;

  private:
    IconReachability& inner_;
    std::map<std::string, bool, std::less<>> answers_;
};

// True when KVD2730_OFFLINE is set to anything but "" or "0".
bool OfflineByEnvironment();

// The check for a run's conversions: none when offline is asked for or KVD2730_OFFLINE is set
// (tests, benchmarks, demos), else one connection to each icon server, the first time a
// conversion asks. One object for the whole run: its answer is reused.
std::unique_ptr<IconReachability> ChooseIconReachability(bool offline);

// Connects to host:port before the deadline; the platform's half of NetworkIconReachability.
bool ConnectBefore(const std::string& host, uint16_t port,
                   std::chrono::steady_clock::time_point deadline);

}  // namespace kvd
