/*
 * Chooses and implements the icon-server checks. ChooseIconReachability returns a check that never
 * connects, or a network one on port 80 that knows both icon hosts. CachedIconReachability
 * remembers its inner check's answer per host. NetworkIconReachability asks every known host
 * together with the first host asked, each on a detached thread, just once under its mutex, then
 * answers every later question from the stored results.
 */
#include "gpslog/icon_reachability.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "gpslog/kml_document.h"

namespace kvd {

bool OfflineByEnvironment() {
    const char* value = std::getenv("KVD2730_OFFLINE");
    // An empty value or "0" leaves the network check on.
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

std::unique_ptr<IconReachability> ChooseIconReachability(bool offline) {
    if (offline || OfflineByEnvironment()) return std::make_unique<OfflineIconReachability>();
    return std::make_unique<NetworkIconReachability>(
        80, kIconCheckLimit,
        std::vector<std::string>{std::string(kPaletteIconHost), std::string(kMarkerIconHost)});
}

bool CachedIconReachability::CanConnect(std::string_view host) {
    // The transparent comparator finds a string_view key without building a string; only a first
    // question per host reaches inner_.
    if (auto found = answers_.find(host); found != answers_.end()) {
        return found->second;
    }
    const bool answer = inner_.CanConnect(host);
    answers_.emplace(std::string(host), answer);
    return answer;
}

NetworkIconReachability::NetworkIconReachability(uint16_t port, std::chrono::milliseconds limit,
                                                 std::vector<std::string> hosts, Connect connect,
                                                 std::function<Clock::time_point()> now)
    : port_(port),
      limit_(limit),
      hosts_(std::move(hosts)),
      connect_(connect ? std::move(connect) : Connect(&ConnectBefore)),
      now_(now ? std::move(now) : std::function<Clock::time_point()>(&Clock::now)) {}

bool NetworkIconReachability::CanConnect(std::string_view host) {
    const std::lock_guard<std::mutex> guard(mutex_);
    // The first caller runs the whole check while holding the mutex, so callers at the same time
    // wait for its results instead of starting a second round.
    if (!checked_) {
        CheckAll(host);
        checked_ = true;
    }
    const auto found = answers_.find(host);
    // A host outside the set checked the first time always gets false.
    return found != answers_.end() && found->second;
}

void NetworkIconReachability::CheckAll(std::string_view first) {
    std::vector<std::string> hosts = hosts_;
    hosts.emplace_back(first);
    std::sort(hosts.begin(), hosts.end());
    // Duplicates are removed so each host gets one thread, and the count the wait compares against
    // matches the number of distinct hosts.
    hosts.erase(std::unique(hosts.begin(), hosts.end()), hosts.end());

    // Shared with the threads, which may outlive this call: a late one only touches this.
    struct Outcome {
        std::mutex mutex;
        std::condition_variable done;
        std::map<std::string, bool> reachable;
    };
    // Each thread holds a copy of this shared_ptr, so Outcome outlives this call for threads that
    // answer after the deadline.
    auto outcome = std::make_shared<Outcome>();
    const Clock::time_point deadline = now_() + limit_;
    for (const std::string& host : hosts) {
        std::thread([outcome, host, port = port_, deadline, connect = connect_] {
            const bool reachable = connect(host, port, deadline);
            const std::lock_guard<std::mutex> lock(outcome->mutex);
            outcome->reachable.emplace(host, reachable);
            outcome->done.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(outcome->mutex);
    // The predicate ends the wait once every host has answered, and guards against spurious
    // wakeups; otherwise the wait ends at the deadline.
    outcome->done.wait_until(lock, deadline,
                             [&] { return outcome->reachable.size() == hosts.size(); });
    // The results are copied while the lock is held, so a thread answering later cannot change
    // what answers_ records.
    for (const std::string& host : hosts) {
        const auto answered = outcome->reachable.find(host);
        answers_.emplace(host, answered != outcome->reachable.end() && answered->second);
    }
}

}  // namespace kvd
