/*
 * Runs the finder on a jthread again and again, one interval apart, until it returns a port or a
 * stop is asked. Each Start gets a new generation number, which is passed to the hook. Stop wakes
 * the wait and cancels a pass under way through m_stopProbe.
 */
#include "presenters/device_search.h"

#include <memory>

#include "devicelink/devicelink.h"

namespace kvd {

DeviceSearch::DeviceSearch(Finder finder, std::chrono::milliseconds interval)
    : m_interval(interval) {
    // The default finder holds one discovery object across all passes, so its recovery state lasts
    // between them.
    m_pfnFind = finder ? std::move(finder)
                       : Finder([this, discovery = std::make_shared<RecoverOncePerPlugIn>()] {
                             const auto found = discovery->FindDevicePort(&m_stopProbe);
                             return found ? std::optional(found->path) : std::nullopt;
                         });
}

DeviceSearch::~DeviceSearch() { Stop(); }

uint64_t DeviceSearch::Start(FoundHook onFound) {
    if (m_bSearching.load()) return 0;
    if (m_hThread.joinable()) m_hThread.join();  // a finished search: its thread is ending
    // Generations start at 1, so 0 stays free to mean "refused".
    const uint64_t generation = m_generation.fetch_add(1) + 1;
    m_bSearching = true;
    m_hThread = std::jthread([this, generation, onFound = std::move(onFound)](
                                 std::stop_token stop) { Run(stop, generation, onFound); });
    return generation;
}

void DeviceSearch::Stop() {
    if (!m_hThread.joinable()) return;
    m_hThread.request_stop();
    m_stopProbe.Request();
    m_wake.notify_all();
    m_hThread.join();
    // Cleared only after the join, so the next search's passes are not cancelled.
    m_stopProbe.Clear();
    m_bSearching = false;
}

void DeviceSearch::Run(std::stop_token stop, uint64_t generation, FoundHook onFound) {
    while (!stop.stop_requested()) {
        if (const std::optional<std::string> port = m_pfnFind()) {
            // Checked again so the hook is not called once Stop has begun.
            if (!stop.stop_requested() && onFound) onFound(generation, *port);
            break;
        }
        std::unique_lock lock(m_waitMutex);
        // The predicate is never true, so the wait lasts the full interval unless a stop is asked.
        m_wake.wait_for(lock, stop, m_interval, [] { return false; });
    }
    m_bSearching = false;
}

}  // namespace kvd
