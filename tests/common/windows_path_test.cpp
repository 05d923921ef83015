// Paths measured as Windows measures them: UTF-16 units, not UTF-8 bytes; each name and the
// whole against the limit of its kind; the long form where only it reaches the path.
#include "common/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace kvd {
namespace {

// Builds `part` repeated `times` times, so Repeated("ab", 3) is "ababab" and zero repetitions give
// an empty string; the cases use it to reach exact lengths.
std::string Repeated(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t k = 0; k < times; ++k) text += part;
    return text;
}

// Each character below U+10000 is one unit even when UTF-8 needs three bytes for it, while a
// character above that, such as the map symbol, takes two.
TEST(WindowsPath, CountsUtf16UnitsNotBytes) {
    EXPECT_EQ(Utf16Length(""), 0u);
    EXPECT_EQ(Utf16Length("C:\\trips"), 8u);
    EXPECT_EQ(Utf16Length("保存先"), 3u);      // 9 bytes
    EXPECT_EQ(Utf16Length("\U0001F5FA"), 2u);  // a surrogate pair
}

TEST(WindowsPath, JudgesEachNameAndTheWholeByItsKind) {
    using Fit = WindowsPathFit;
    using Kind = WindowsPathKind;
    // "C:\Users\me\" is 12 units and each repetition adds 7, so 12 + 15 × 7 = 117 units.
    const std::string jp117 = "C:\\Users\\me\\" + Repeated("東京旅行の記録", 15);
    const std::string name256 = Repeated("a", 256);
    const std::string name255 = Repeated("名", 255);  // 765 bytes, 255 units
    struct Case {
        const char* what;
        std::string path;
        Kind kind;
        Fit fit;
        std::size_t length;
        std::size_t limit;
    };
    // Lengths are in UTF-16 units of the resolved path. A folder fits up to 247 and a file up to
    // 259; past that the long form is needed, and past 32766 nothing fits. For example "folder of
    // 248" is 3 + 245, and "13 levels" is 3 + 12 × 38 + 3 = 462. A share is measured the same with
    // or without \\?\UNC\, 20 units, and the last case drops its trailing separator: 3 + 170 × 201
    // − 1 = 34172.
    const Case cases[] = {
        // 117 characters, 321 bytes of UTF-8: a folder Windows takes as it is.
        {"Japanese folder of 117 characters", jp117, Kind::Folder, Fit::Fits, 117, 247},
        {"folder of 247", "C:\\" + Repeated("f", 244), Kind::Folder, Fit::Fits, 247, 247},
        {"folder of 248", "C:\\" + Repeated("f", 245), Kind::Folder, Fit::NeedsLongForm, 248, 247},
        {"file of 259", "C:\\" + Repeated("f", 256 - 4) + "\\x.k", Kind::File, Fit::Fits, 259, 259},
        {"file of 260", "C:\\" + Repeated("f", 253) + "\\x.kml", Kind::File, Fit::NeedsLongForm,
         262, 259},
        {"counted as resolved", "C:\\a\\..\\" + Repeated("f", 244) + "\\.\\", Kind::Folder,
         Fit::Fits, 247, 247},
        {"13 levels, 462 characters", "C:\\" + Repeated(Repeated("d", 37) + "\\", 12) + "end",
         Kind::Folder, Fit::NeedsLongForm, 462, 247},
        {"a name of 255 Japanese letters", "C:\\" + name255, Kind::Folder, Fit::NeedsLongForm, 258,
         247},
        {"a name of 256", "C:\\trips\\" + name256 + "\\x", Kind::Folder, Fit::NameTooLong, 256,
         255},
        {"share", "\\\\server\\share\\trips", Kind::Folder, Fit::Fits, 20, 247},
        {"share in the long form", "\\\\?\\UNC\\server\\share\\trips", Kind::Folder, Fit::Fits, 20,
         247},
        {"drive in the long form", "\\\\?\\C:\\trips", Kind::Folder, Fit::Fits, 8, 247},
        {"beyond the long form", "C:\\" + Repeated(Repeated("d", 200) + "\\", 170), Kind::File,
         Fit::TooLong, 34172, 32766},
    };
    for (const Case& c : cases) {
        const WindowsPathJudgement judged = JudgeWindowsPath(c.path, c.kind);
        EXPECT_EQ(judged.fit, c.fit) << c.what;
        EXPECT_EQ(judged.length, c.length) << c.what;
        EXPECT_EQ(judged.limit, c.limit) << c.what;
    }
    // For NameTooLong the judgement names the offending component; here that is the last one, 256
    // units against the 255 limit.
    EXPECT_EQ(JudgeWindowsPath("C:\\trips\\" + name256, Kind::Folder).name, name256);
}

TEST(WindowsPath, LongFormIsTheResolvedFullPath) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\b", "\\\\?\\C:\\a\\b"},
        {"c:/a//b/", "\\\\?\\C:\\a\\b"},
        {"C:\\a\\.\\b\\..\\c", "\\\\?\\C:\\a\\c"},
        {"C:\\..\\a", "\\\\?\\C:\\a"},
        {"C:\\", "\\\\?\\C:\\"},
        {"\\\\server\\share\\a\\..\\b", "\\\\?\\UNC\\server\\share\\b"},
        {"//server/share/保存先", "\\\\?\\UNC\\server\\share\\保存先"},
        // Taken as given: the long form already, a device, and paths that are not full.
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
        {"\\\\.\\COM5", "\\\\.\\COM5"},
        {"trips\\2024", "trips\\2024"},
        {"C:trips", "C:trips"},
        {"\\trips", "\\trips"},
        {"\\\\server", "\\\\server"},
    };
    for (const auto& [path, longForm] : cases) EXPECT_EQ(WindowsLongPath(path), longForm) << path;
}

TEST(WindowsPath, ShownWithoutTheLongPrefixAndItsDrive) {
    EXPECT_EQ(WithoutLongPathPrefix("\\\\?\\C:\\a"), "C:\\a");
    EXPECT_EQ(WithoutLongPathPrefix("\\\\?\\UNC\\server\\share\\a"), "\\\\server\\share\\a");
    EXPECT_EQ(WithoutLongPathPrefix("C:\\a"), "C:\\a");
    EXPECT_EQ(WithoutLongPathPrefix("/home/me"), "/home/me");
    EXPECT_EQ(WindowsDriveOf("q:\\trips"), "Q:");
    EXPECT_EQ(WindowsDriveOf("\\\\?\\X:\\trips"), "X:");
    EXPECT_EQ(WindowsDriveOf("\\\\server\\share"), "");
    EXPECT_EQ(WindowsDriveOf("/home/me"), "");
}

}  // namespace
}  // namespace kvd
