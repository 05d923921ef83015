#include "gpslog/icon_reachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "gpslog/gpslog.h"
#include "gpslog/kml_document.h"
#include "gpslog/log_format.h"
#include "gpslog_test_support.h"

namespace kvd {
namespace {

// A listening socket on the loopback interface; nothing leaves this machine.
class LoopbackListener {
  public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 4);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { Close(); }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST(NetworkIconReachability, AnswersWhetherAConnectionCanBeMade) {
    LoopbackListener listener;
    ASSERT_NE(listener.port(), 0);
    NetworkIconReachability check(listener.port());
    EXPECT_TRUE(check.CanConnect("127.0.0.1"));
    listener.Close();
    EXPECT_TRUE(check.CanConnect("127.0.0.1"));  // the answer of the run, kept
    const auto start = std::chrono::steady_clock::now();
    NetworkIconReachability later(listener.port());
    EXPECT_FALSE(later.CanConnect("127.0.0.1"));
    NetworkIconReachability unnamed(listener.port());
    EXPECT_FALSE(unnamed.CanConnect("name.invalid"));  // reserved: never resolves
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A network whose name server never answers: every look-up waits until the test lets it go,
// and then says "reachable", too late to count.
struct SilentNetwork {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> asked;

    static NetworkIconReachability::Connect Connect(std::shared_ptr<SilentNetwork> network) {
        return [network](const std::string& host, uint16_t,
                         std::chrono::steady_clock::time_point deadline) {
            std::unique_lock<std::mutex> lock(network->mutex);
            network->asked.emplace_back(host, deadline);
            network->changed.notify_all();
            network->changed.wait(lock, [&] { return network->released; });
            return true;
        };
    }
    // Lets the look-ups go, and waits until `count` of them have been asked for.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> Release(
        std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return asked.size() >= count; });
        return asked;
    }
};

// The whole check is bounded: all hosts are asked at once, each with the one deadline that
// ends the check's limit after it began, and the check does not wait for a look-up past it.
// The test's clock stands an hour back, so the deadline has passed at once; a check that
// waited for the silent look-ups would never end. Asked again, as for the next log, the
// check keeps its answer and asks the network no more.
TEST(NetworkIconReachability, AsksEveryHostOnceWithinOneLimit) {
    auto network = std::make_shared<SilentNetwork>();
    const auto began = std::chrono::steady_clock::now() - std::chrono::hours(1);
    NetworkIconReachability check(80, kIconCheckLimit, {"icons.example", "markers.example"},
                                  SilentNetwork::Connect(network), [began] { return began; });
    EXPECT_FALSE(check.CanConnect("icons.example"));
    const auto asked = network->Release(2);
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& [host, deadline] : asked) {
        EXPECT_TRUE(host == "icons.example" || host == "markers.example") << host;
        EXPECT_EQ(deadline, began + kIconCheckLimit) << host;
    }
    EXPECT_EQ(kIconCheckLimit, std::chrono::milliseconds(300));
    for (int log = 0; log < 10; ++log) {
        EXPECT_FALSE(check.CanConnect("icons.example"));  // the late "yes" does not count
        EXPECT_FALSE(check.CanConnect("markers.example"));
    }
    const std::lock_guard<std::mutex> lock(network->mutex);
    EXPECT_EQ(network->asked.size(), 2u);
}

// Conversions of a run share the check: one look-up per host for any number of logs, and the
// same document for the same log every time.
TEST(NetworkIconReachability, ConversionsOfARunAskOnceAndAgree) {
    struct CountingNetwork {
        std::mutex mutex;
        std::condition_variable changed;
        int asked = 0;
        bool answer = true;
    };
    auto network = std::make_shared<CountingNetwork>();
    NetworkIconReachability check(
        80, kIconCheckLimit, {std::string(kPaletteIconHost), std::string(kMarkerIconHost)},
        [network](const std::string&, uint16_t, std::chrono::steady_clock::time_point) {
            const std::lock_guard<std::mutex> lock(network->mutex);
            ++network->asked;
            network->changed.notify_all();
            return network->answer;
        });
    test::TempDir dir;
    const std::vector<uint8_t> log = MakeSyntheticTrip(3, 40, 1);
    std::vector<std::vector<uint8_t>> documents;
    for (const char* run : {"a", "b", "c"}) {
        const std::filesystem::path folder = dir.path() / run;
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(ConvertLogToKmlFile(log, folder.string(), "0601.LOG", check).Succeeded());
        documents.push_back(test::ReadBytes(folder / "0601.LOG.kml"));
        // A network that goes away meanwhile changes nothing for this run.
        const std::lock_guard<std::mutex> lock(network->mutex);
        network->answer = false;
    }
    EXPECT_EQ(documents[0], documents[1]);
    EXPECT_EQ(documents[0], documents[2]);
    std::unique_lock<std::mutex> lock(network->mutex);
    network->changed.wait_for(lock, std::chrono::seconds(30), [&] { return network->asked > 0; });
    EXPECT_EQ(network->asked, 1);  // both icon sets come from one host
}

TEST(OfflineIconReachability, ByEnvironmentAndNeverReachable) {
    struct Case {
        const char* value;
        bool offline;
    };
    const char* saved = std::getenv("KVD2730_OFFLINE");
    const std::string savedValue = saved ? saved : "";
    for (const Case& c : {Case{"1", true}, Case{"yes", true}, Case{"0", false}, Case{"", false},
                          Case{nullptr, false}}) {
        if (c.value) {
            ::setenv("KVD2730_OFFLINE", c.value, 1);
        } else {
            ::unsetenv("KVD2730_OFFLINE");
        }
        EXPECT_EQ(OfflineByEnvironment(), c.offline) << (c.value ? c.value : "unset");
    }
    if (saved) {
        ::setenv("KVD2730_OFFLINE", savedValue.c_str(), 1);
    } else {
        ::unsetenv("KVD2730_OFFLINE");
    }
    OfflineIconReachability offline;
    EXPECT_FALSE(offline.CanConnect("127.0.0.1"));
}

}  // namespace
}  // namespace kvd
