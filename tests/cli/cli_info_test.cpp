// kvd2730-cli info against logs whose trips are known by construction: a straight line at a
// constant speed, a stop, a loss of signal, a single fix and no position at all; and list -o
// showing the trips of the logs a folder holds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "cli_test_support.h"
#include "gpslog/log_format.h"
#include "support/sim_process.h"

namespace kvd {
namespace {

using test::Cli;
using test::Quote;
using test::RunCommand;

// A step of 1e-4 degrees of latitude along a meridian: 11.1195 m on the mean-radius sphere.
constexpr double kMeridianStepMetres = 6'371'008.8 * 1e-4 * 3.14159265358979323846 / 180.0;
constexpr uint32_t kInfoStartLatitude = 35'000'000;  // millionths of a degree
constexpr uint32_t kInfoLongitude = 139'000'000;

// A fix `steps` steps north of the start, at speed km/h.
FixBlock NorthOfStart(uint32_t steps, double speed) {
    return {kInfoStartLatitude + 100 * steps,
            kInfoLongitude,
            static_cast<uint16_t>(speed * 100),
            0,
            0,
            1};
}
FixBlock BlockWithoutPosition() { return {}; }

const LogHeader kInfoHeader{1, 2013, 8, 23, 17, 21, 0};  // fixes a second apart

struct KnownTrip {
    const char* name;
    std::vector<FixBlock> fixes;
    // What info --json --utc gives.
    const char* start;  // "null" for a log without a position
    const char* end;
    int duration;
    double metres;
    int moving;
    double top;
    int fixCount;
    int validFixes;
    int gaps;
};

std::vector<KnownTrip> KnownTrips() {
    std::vector<KnownTrip> trips;
    {
        // 100 steps in 100 s at 40 km/h (the real pace: 11.12 m/s is 40.03 km/h).
        KnownTrip straight{"straight",
                           {},
                           "\"2013-08-23T17:21:00Z\"",
                           "\"2013-08-23T17:22:40Z\"",
                           100,
                           100 * kMeridianStepMetres,
                           100,
                           40.0,
                           101,
                           101,
                           0};
        for (uint32_t k = 0; k <= 100; ++k) straight.fixes.push_back(NorthOfStart(k, 40.0));
        trips.push_back(straight);
    }
    {
        // 10 steps, 10 s standing, 10 steps: the two steps into and out of the stop count as
        // moving (the mean of their speeds is 20 km/h), the nine still ones do not.
        KnownTrip stop{"stop",
                       {},
                       "\"2013-08-23T17:21:00Z\"",
                       "\"2013-08-23T17:21:30Z\"",
                       30,
                       20 * kMeridianStepMetres,
                       21,
                       40.0,
                       31,
                       31,
                       0};
        for (uint32_t k = 0; k <= 10; ++k) stop.fixes.push_back(NorthOfStart(k, 40.0));
        for (int k = 0; k < 10; ++k) stop.fixes.push_back(NorthOfStart(10, 0.0));
        for (uint32_t k = 11; k <= 20; ++k) stop.fixes.push_back(NorthOfStart(k, 40.0));
        trips.push_back(stop);
    }
    {
        // Five blocks without a position in the middle: a second segment, and the way across
        // the gap counted (6 steps in 6 s is moving).
        KnownTrip gap{"gap",
                      {},
                      "\"2013-08-23T17:21:00Z\"",
                      "\"2013-08-23T17:21:20Z\"",
                      20,
                      20 * kMeridianStepMetres,
                      20,
                      40.0,
                      21,
                      16,
                      1};
        for (uint32_t k = 0; k <= 20; ++k)
            gap.fixes.push_back(k >= 10 && k < 15 ? BlockWithoutPosition() : NorthOfStart(k, 40.0));
        trips.push_back(gap);
    }
    trips.push_back({"one-fix",
                     {NorthOfStart(0, 12.5)},
                     "\"2013-08-23T17:21:00Z\"",
                     "\"2013-08-23T17:21:00Z\"",
                     0,
                     0.0,
                     0,
                     12.5,
                     1,
                     1,
                     0});
    // Blocks before the first position are not fixes of the trip: there is none.
    trips.push_back({"no-position",
                     {BlockWithoutPosition(), BlockWithoutPosition(), BlockWithoutPosition()},
                     "null",
                     "null",
                     0,
                     0.0,
                     0,
                     0.0,
                     0,
                     0,
                     0});
    return trips;
}

// The members of the one-line object of file in info's JSON, by name, as printed.
std::map<std::string, std::string> InfoObjectOf(const std::string& json, const std::string& file) {
    std::map<std::string, std::string> members;
    const std::size_t at = json.find("{\"file\": \"" + file + "\"");
    if (at == std::string::npos) return members;
    const std::string line = json.substr(at, json.find('}', at) - at);
    const std::regex member(R"re("([a-z_]+)": ("[^"]*"|[^,}]+))re");
    for (std::sregex_iterator m(line.begin(), line.end(), member), end; m != end; ++m)
        members[(*m)[1]] = (*m)[2];
    return members;
}

TEST(CliInfo, GivesTheKnownFactsOfEachLog) {
    test::TempDir dir;
    std::string files;
    for (const KnownTrip& trip : KnownTrips()) {
        test::WriteBytes(dir.path() / (std::string(trip.name) + ".LOG"),
                         EncodeLog(kInfoHeader, trip.fixes));
        files += " " + Quote((dir.path() / (std::string(trip.name) + ".LOG")).string());
    }
    const test::CommandResult run = RunCommand(Cli() + " info --json --utc" + files);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const KnownTrip& trip : KnownTrips()) {
        SCOPED_TRACE(trip.name);
        const auto facts =
            InfoObjectOf(run.output, (dir.path() / (std::string(trip.name) + ".LOG")).string());
        ASSERT_FALSE(facts.empty()) << run.output;
        EXPECT_EQ(facts.at("start"), trip.start);
        EXPECT_EQ(facts.at("end"), trip.end);
        EXPECT_EQ(std::stoi(facts.at("duration_s")), trip.duration);
        EXPECT_NEAR(std::stod(facts.at("distance_m")), trip.metres, 0.1);
        EXPECT_EQ(std::stoi(facts.at("moving_s")), trip.moving);
        const double average = trip.moving > 0 ? trip.metres / trip.moving * 3.6 : 0.0;
        EXPECT_NEAR(std::stod(facts.at("average_kmh")), average, 0.01);
        EXPECT_NEAR(std::stod(facts.at("top_kmh")), trip.top, 1e-9);
        EXPECT_EQ(std::stoi(facts.at("fixes")), trip.fixCount);
        EXPECT_EQ(std::stoi(facts.at("valid_fixes")), trip.validFixes);
        EXPECT_EQ(std::stoi(facts.at("gaps")), trip.gaps);
        EXPECT_EQ(std::stoi(facts.at("segments")), trip.validFixes > 0 ? trip.gaps + 1 : 0);
    }
}

// The table: a heading and a row per log, times in the zone asked for (the log's start is
// read in it too), the distance and duration as a person reads them; a file that is no log
// is said, the others still shown, and the exit status says some failed.
TEST(CliInfo, TableShowsEachLogAndNamesWhatIsNoLog) {
    test::TempDir dir;
    const KnownTrip straight = KnownTrips().front();
    const auto log = dir.path() / "straight.LOG";
    test::WriteBytes(log, EncodeLog(kInfoHeader, straight.fixes));
    const auto notALog = dir.path() / "notes.txt";
    test::WriteBytes(notALog, test::Bytes("<?xml version=\"1.0\"?><gpx></gpx>"));
    const test::CommandResult run = RunCommand(Cli() + " info --zone +09:00 " +
                                               Quote(log.string()) + " " + Quote(notALog.string()));
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("notes.txt: failed: not a KVD-2730 log"), std::string::npos)
        << run.output;
    const std::regex row(
        R"(straight\.LOG +2013-08-23 17:21 +2013-08-23 17:22 +0:01:40 +1\.11 km +0:01:40 +40\.0 +40\.0 +101 +0)");
    EXPECT_TRUE(std::regex_search(run.output, row)) << run.output;
    EXPECT_NE(run.output.find("distance"), std::string::npos) << run.output;

    const test::CommandResult json =
        RunCommand(Cli() + " info --json --zone +09:00 " + Quote(log.string()));
    EXPECT_NE(json.output.find("\"start\": \"2013-08-23T17:21:00+09:00\""), std::string::npos)
        << json.output;
    EXPECT_EQ(RunCommand(Cli() + " info").exitCode, 2);
}

// list -o: the trips of the logs the folder holds, none for those it does not.
TEST(CliInfo, ListShowsTheTripsTheFolderHolds) {
    test::SimProcess sim({"--trips", "3", "--fixes", "40"});
    const std::vector<std::string> names = test::LogNames(sim.Port()).value();
    test::TempDir dir;
    const std::string onPort = Cli() + " --offline --port " + Quote(sim.Port());
    const std::string out = " -o " + Quote(dir.str());
    ASSERT_EQ(RunCommand(onPort + " get 1 --new --keep-raw" + out).exitCode, 0);
    const test::CommandResult info =
        RunCommand(Cli() + " info --json --utc " + Quote((dir.path() / names[1]).string()));
    const std::map<std::string, std::string> saved =
        InfoObjectOf(info.output, (dir.path() / names[1]).string());
    ASSERT_FALSE(saved.empty()) << info.output;

    const test::CommandResult listed = RunCommand(onPort + " list --json --utc" + out);
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find(names[0] + "\", \"size\": 656, \"new\": true, \"trip\": null"),
              std::string::npos)
        << listed.output;
    // What the record noted at saving is what info reads from the log itself.
    const std::size_t row = listed.output.find(names[1] + "\", \"size\": 656, \"new\": false");
    ASSERT_NE(row, std::string::npos) << listed.output;
    const std::string line = listed.output.substr(row, listed.output.find('\n', row) - row);
    for (const char* member : {"start", "end", "duration_s", "moving_s", "fixes", "gaps"})
        EXPECT_NE(line.find("\"" + std::string(member) + "\": " + saved.at(member)),
                  std::string::npos)
            << member << "\n"
            << line;

    const test::CommandResult table = RunCommand(onPort + " list --utc" + out);
    ASSERT_EQ(table.exitCode, 0) << table.output;
    EXPECT_NE(table.output.find("duration"), std::string::npos) << table.output;
    const std::string start = saved.at("start").substr(1, 10);  // the date of the trip
    EXPECT_NE(table.output.find(names[1]), std::string::npos);
    const std::size_t savedRow = table.output.find(names[1]);
    EXPECT_NE(table.output.find(start, savedRow), std::string::npos) << table.output;
}

}  // namespace
}  // namespace kvd
