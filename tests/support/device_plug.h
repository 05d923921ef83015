// A virtual device the test plugs in and out while a search looks for it.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "support/sim_process.h"
#include "test_support.h"

namespace kvd::test {

// The device as the search finds it: present or not, switched by the test while the search
// thread looks. It is found by a link of its own, as a device by its stable name: the
// pseudo-terminal a stopped device leaves behind may be taken at once by another test's
// device, which would answer in its place.
class Plug {
  public:
    void In(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--link", Link()});
        auto device = std::make_unique<SimProcess>(args);
        const std::lock_guard guard(lock_);
        device_ = std::move(device);
    }
    void Out() {
        std::unique_ptr<SimProcess> gone;
        const std::lock_guard guard(lock_);
        gone.swap(device_);
        std::error_code ignored;
        std::filesystem::remove(Link(), ignored);
    }
    std::string Port() {
        const std::lock_guard guard(lock_);
        return device_ ? Link() : std::string();
    }
    std::optional<std::string> Find() {
        const std::lock_guard guard(lock_);
        if (!device_) return std::nullopt;
        return Link();
    }

  private:
    std::string Link() const { return (folder_.path() / "device").string(); }

    TempDir folder_;
    std::mutex lock_;
    std::unique_ptr<SimProcess> device_;
};

}  // namespace kvd::test
