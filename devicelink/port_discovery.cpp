/*
 * Probes serial ports for the device and decides which troubled ports get a recovery attempt.
 * ProbePortPath sends the identification and then the mode command through RunDeviceCommand with a
 * short per-byte time-out. ProbeRecovering and FindDevicePort add one recovery and a fresh probe
 * for ports that answered but failed. FindDevicePort first gives each candidate a plain probe,
 * stopping at the first device, and only then recovers. RecoverOncePerPlugIn keeps the list of
 * recovered ports across passes.
 */
#include "devicelink/port_discovery.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

#include "devicelink/command_table.h"
#include "devicelink/link_recovery.h"

namespace kvd {
namespace {

constexpr int32_t kProbeTimeoutMs = 100;
constexpr int32_t kHighestPortNumber = 0xFFFF;

}  // namespace

std::optional<int32_t> ComPortNumberFromFriendlyName(std::string_view friendlyName) {
    const std::size_t com = friendlyName.find("COM");
    if (com == std::string_view::npos) return std::nullopt;
    int64_t value = 0;
    std::size_t digits = 0;
    // Counting stops at the first non-digit. The value is clamped at the int32 maximum so a long
    // digit run cannot overflow before the range check rejects it, e.g. "COM70000" gives none.
    for (std::size_t i = com + 3;
         i < friendlyName.size() && std::isdigit(static_cast<unsigned char>(friendlyName[i]));
         ++i, ++digits) {
        value = std::min<int64_t>(value * 10 + (friendlyName[i] - '0'),
                                  std::numeric_limits<int32_t>::max());
    }
    if (digits == 0 || value > kHighestPortNumber) return std::nullopt;
    return static_cast<int32_t>(value);
}

ProbeResult ProbePortPath(const std::string& path, const CancelRequest* cancel) {
    DeviceCall call;
    call.timeoutMs = kProbeTimeoutMs;
    call.cancel = cancel;
    const CallOutcome identify = RunDeviceCommand(path, command_line::kIdentify, call);
    ProbeResult result;
    // Set from bytesHeard even when the identification failed; WorthRecovering uses it to tell a
    // silent port from one that talks.
    result.answered = identify.bytesHeard > 0;
    if (!identify.Succeeded()) {
        // Only an open failure becomes CannotOpen; every other failure keeps the default
        // NotTheDevice.
        if (identify.failure == CallFailure::Open) {
            result.outcome = ProbeOutcome::CannotOpen;
            result.openError = identify.openError;
        }
        return result;
    }
    // Reuses the same call settings; if this step fails, the result stays NotTheDevice even though
    // identification passed.
    if (RunDeviceCommand(path, command_line::kSetMode, call).Succeeded())
        result.outcome = ProbeOutcome::Device;
    return result;
}

namespace {

// After an identification that failed on a port that answered.
ProbeResult RecoverAndProbe(const std::string& path, const ProbeResult& failed,
                            const CancelRequest* cancel) {
    // A failed recovery returns the first result unchanged, with recovered still false.
    if (!RecoverDeviceLink(path, kRecoveryQuietMs, cancel)) return failed;
    ProbeResult again = ProbePortPath(path, cancel);
    // The port did answer before the recovery, so this stays true even if the new probe hears
    // nothing.
    again.answered = true;
    again.recovered = true;
    return again;
}

bool WorthRecovering(const ProbeResult& result) {
    return result.outcome == ProbeOutcome::NotTheDevice && result.answered;
}

}  // namespace

ProbeResult ProbeRecovering(const std::string& path, const CancelRequest* cancel) {
    const ProbeResult first = ProbePortPath(path, cancel);
    return WorthRecovering(first) ? RecoverAndProbe(path, first, cancel) : first;
}

std::optional<PortCandidate> FindDevicePort(std::vector<ProbedPort>* probed,
                                            const CancelRequest* cancel,
                                            const RecoveryPolicy& mayRecover) {
    std::vector<ProbedPort> results;
    const ProbedPort* device = nullptr;
    for (const PortCandidate& candidate : ListPortCandidates()) {
        if (IsCancelled(cancel)) break;
        results.push_back({candidate, ProbePortPath(candidate.path, cancel)});
        if (results.back().result.outcome == ProbeOutcome::Device) {
            // The pointer is taken just before the break, so no later push_back can move the
            // element it points to.
            device = &results.back();
            break;
        }
    }
    // A port that talks but not as the device is asked to recover only once every port had
    // its plain identification, so that a healthy device elsewhere is found without delay.
    for (ProbedPort& port : results) {
        // Ends the second pass once a recovery yields the device, or at once when no policy was
        // given.
        if (device != nullptr || !mayRecover || IsCancelled(cancel)) break;
        // The policy is asked only about ports worth recovering, so it can record each one it
        // allows.
        if (!WorthRecovering(port.result) || !mayRecover(port.candidate)) continue;
        port.result = RecoverAndProbe(port.candidate.path, port.result, cancel);
        if (port.result.outcome == ProbeOutcome::Device) device = &port;
    }
    std::optional<PortCandidate> found;
    if (device != nullptr) found = device->candidate;
    // Appends to what the caller already holds rather than replacing it.
    if (probed) probed->insert(probed->end(), results.begin(), results.end());
    return found;
}

std::optional<PortCandidate> RecoverOncePerPlugIn::FindDevicePort(const CancelRequest* cancel) {
    std::vector<ProbedPort> probed;
    std::optional<PortCandidate> found =
        kvd::FindDevicePort(&probed, cancel, [this](const PortCandidate& port) {
            // A port is recorded before its recovery runs, so a recovery that fails still uses up
            // its one attempt.
            if (std::find(recovered_.begin(), recovered_.end(), port.path) != recovered_.end())
                return false;
            recovered_.push_back(port.path);
            return true;
        });
    // Unplugged, or found as the device: the next trouble on that port may be recovered again.
    for (const ProbedPort& port : probed) {
        // CannotOpen (unplugged) or Device clears the entry. Ports not probed in this pass, after
        // a cancel or an early stop, keep theirs.
        if (port.result.outcome == ProbeOutcome::NotTheDevice) continue;
        std::erase(recovered_, port.candidate.path);
    }
    return found;
}

}  // namespace kvd
