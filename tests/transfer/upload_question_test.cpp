// The facts an upload is asked about: the extension the device keeps the data under, the
// size, and the time the line takes for it at its speed.
#include "transfer/upload_question.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support.h"

namespace kvd {
namespace {

TEST(UploadQuestion, TheExtensionOfTheKindInAnyCase) {
    struct Case {
        UploadKind kind;
        const char* name;
        bool usual;
    };
    const Case cases[] = {
        {UploadKind::GpsPointData, "points.FPT", true},
        {UploadKind::GpsPointData, "points.fpt", true},
        {UploadKind::GpsPointData, "points.FPT.txt", false},
        {UploadKind::GpsPointData, "FPT", false},
        {UploadKind::GpsPointData, "speech.mem", false},
        {UploadKind::VoiceData, "speech.MEM", true},
        {UploadKind::VoiceData, "points.FPT", false},
        {UploadKind::VoiceData, "memory", false},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const std::filesystem::path file = dir.path() / c.name;
        std::ofstream(file, std::ios::binary) << "data";
        UploadFacts facts;
        ASSERT_TRUE(DescribeUpload(c.kind, file.string(), facts).Succeeded()) << c.name;
        EXPECT_EQ(facts.usualExtension, c.usual) << c.name;
        EXPECT_EQ(facts.size, 4u) << c.name;
        EXPECT_EQ(facts.path, file.string());
    }
    // A file that cannot be sent has no facts to ask about.
    UploadFacts facts;
    EXPECT_FALSE(DescribeUpload(UploadKind::GpsPointData, (dir.path() / "none.FPT").string(), facts)
                     .Succeeded());
}

// Every 1024 bytes cost a framed block and its answer, 1030 bytes at ten bits each at
// 115200 baud, and block 0 and the closing one as much again.
TEST(UploadQuestion, TheLineTimeInBothLanguages) {
    struct Case {
        int64_t size;
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {1, "about 1 s", "約 1 秒"},             // 3 blocks: 0.27 s, said as 1 s
        {5000, "about 1 s", "約 1 秒"},          // 7 blocks
        {200 * 1024, "about 18 s", "約 18 秒"},  // 202 blocks: 18.06 s
        {650 * 1024, "about 58 s", "約 58 秒"},
        {700 * 1024, "about 1 min", "約 1 分"},  // 62.8 s
        {6000000, "about 9 min", "約 9 分"},     // 8.7 min
        {60000000, "about 87 min", "約 87 分"},
    };
    for (const Case& c : cases) {
        const double seconds = LineSeconds(c.size);
        EXPECT_EQ(DurationText(seconds, kLangIdEnglishUs), c.english) << c.size;
        EXPECT_EQ(DurationText(seconds, kLangIdJapanese), c.japanese) << c.size;
    }
    EXPECT_NEAR(LineSeconds(1024), 3 * 1030 * 10 / 115200.0, 1e-9);
}

}  // namespace
}  // namespace kvd
