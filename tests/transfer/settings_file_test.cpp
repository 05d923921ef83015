// The settings file: the profile format read and written in each encoding it comes in.
#include <gtest/gtest.h>

#include "gpslog/message_catalogue.h"
#include "scoped_config_home.h"
#include "test_support.h"
#include "transfer/transfer.h"

namespace kvd {
namespace {

using test::Bytes;

// Builds UTF-16 little-endian bytes: the FF FE byte order mark first, then each code unit with its
// low byte before its high byte. For example "A" (0x0041) gives FF FE 41 00. A character outside
// the basic plane arrives from Utf8ToUtf16 as two units, and each is written the same way.
std::vector<uint8_t> Utf16Le(std::string_view utf8) {
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    for (const char16_t unit : Utf8ToUtf16(utf8)) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Another program's section, a comment and a second key around ours.
constexpr std::string_view kBefore =
    "; kept as it is\r\n[Other]\r\nGPS=not "
    "ours\r\n\r\n[KVD2730]\r\nWindow=3\r\nGPS=C:\\old\r\n\r\n[Last]\r\nx=1";
// Identical to kBefore except that our GPS value is a %s marker. Comparing a written file against
// it checks that the comment, the foreign section with its own GPS key, Window=3 and every CRLF
// come through a Set untouched.
constexpr std::string_view kAfter =
    "; kept as it is\r\n[Other]\r\nGPS=not "
    "ours\r\n\r\n[KVD2730]\r\nWindow=3\r\nGPS=%s\r\n\r\n[Last]\r\nx=1";

// Replaces the one %s in kAfter with value. find stops at the first marker, and the replacement is
// not searched again, so a value that itself holds %s stays as it is.
std::string After(std::string_view value) {
    std::string text(kAfter);
    text.replace(text.find("%s"), 2, value);
    return text;
}

// One row per encoding: a label for failure messages, the encoding Decode must report, and a
// function that turns the same UTF-8 text into that encoding's bytes. Input and expected output
// are therefore built the same way.
struct EncodingCase {
    const char* name;
    ProfileEncoding encoding;
    std::vector<uint8_t> (*encode)(std::string_view);
};

std::vector<uint8_t> AsUtf16(std::string_view text) { return Utf16Le(text); }
// Prefixes EF BB BF, the UTF-8 byte order mark, so this file must be told apart from the unmarked
// UTF-8 one below.
std::vector<uint8_t> AsUtf8Bom(std::string_view text) {
    return Bytes("\xEF\xBB\xBF" + std::string(text));
}
std::vector<uint8_t> AsUtf8(std::string_view text) { return Bytes(text); }

TEST(ProfileText, RoundTripsKeepEverythingElseInEachEncoding) {
    const EncodingCase cases[] = {
        {"UTF-16LE", ProfileEncoding::Utf16LeBom, AsUtf16},
        {"UTF-8 with BOM", ProfileEncoding::Utf8Bom, AsUtf8Bom},
        {"UTF-8", ProfileEncoding::Utf8, AsUtf8},
    };
    // Each encoding is tried with a plain path, a non-ASCII path that contains a space, and the
    // empty value. A fresh profile is decoded every time, so no case sees another's Set.
    for (const EncodingCase& c : cases) {
        for (const std::string value : {"D:\\logs", "/home/ゆき/ログ 2026", ""}) {
            ProfileText profile = ProfileText::Decode(c.encode(kBefore));
            EXPECT_EQ(profile.Encoding(), c.encoding) << c.name;
            EXPECT_EQ(profile.Get("KVD2730", "GPS"), "C:\\old") << c.name;
            profile.Set("KVD2730", "GPS", value);
            // The expected bytes come from the same encoder, so this fails if Encode writes in any
            // encoding other than the one Decode found.
            EXPECT_EQ(profile.Encode(), c.encode(After(value))) << c.name << " " << value;
            // The empty value must come back as "", a present but empty key, and not as a missing
            // one.
            EXPECT_EQ(ProfileText::Decode(profile.Encode()).Get("KVD2730", "GPS"), value) << c.name;
        }
    }
}

TEST(ProfileText, CodePageFileKeepsItsBytesUnlessTheValueDoesNotFit) {
    // "é" as one Latin-1 byte: not UTF-8, so the file is in the 8-bit code page.
    const std::string before = "[Other]\r\nname=Caf\xE9\r\n[KVD2730]\r\nGPS=x\r\n";
    ProfileText profile = ProfileText::Decode(Bytes(before));
    // No byte order mark and bytes that are not valid UTF-8, so the test expects the 8-bit code
    // page; Get still hands back UTF-8 text.
    EXPECT_EQ(profile.Encoding(), ProfileEncoding::CodePage);
    EXPECT_EQ(profile.Get("Other", "name"), "Café");
    profile.Set("KVD2730", "GPS", "C:\\Café");
    // "é" exists in the code page, so the new value is written as the single byte E9 and every
    // other byte is unchanged.
    EXPECT_EQ(profile.Encode(),
              Bytes("[Other]\r\nname=Caf\xE9\r\n[KVD2730]\r\nGPS=C:\\Caf\xE9\r\n"));
    // A path the code page cannot hold is not written with its letters lost.
    profile.Set("KVD2730", "GPS", "C:\\ログ");
    // A value the code page cannot hold switches the whole profile to UTF-16LE with a mark. The
    // other section is re-encoded from its decoded text, so "Café" keeps its é.
    EXPECT_EQ(profile.Encoding(), ProfileEncoding::Utf16LeBom);
    EXPECT_EQ(profile.Encode(), Utf16Le("[Other]\r\nname=Café\r\n[KVD2730]\r\nGPS=C:\\ログ\r\n"));
}

TEST(ProfileText, CodePageFileKeepsItsOtherValuesWhenItsLastForeignByteGoes) {
    // Only the old folder is not UTF-8, so the file is read in the code page, where the
    // bytes of "é" in UTF-8 are two letters. Once the folder is replaced, those bytes alone
    // would read as UTF-8, and the other key would change.
    const std::string before = "[Other]\r\nname=Caf\xC3\xA9\r\n[KVD2730]\r\nGPS=\xE9\r\n";
    // Only the GPS byte E9 is invalid UTF-8; the C3 A9 pair on its own would pass as UTF-8.
    ProfileText profile = ProfileText::Decode(Bytes(before));
    ASSERT_EQ(profile.Encoding(), ProfileEncoding::CodePage);
    const std::optional<std::string> name = profile.Get("Other", "name");
    profile.Set("KVD2730", "GPS", "C:\\logs");
    // Even an ASCII value forces UTF-16 here. If the file stayed in the code page, its remaining
    // bytes would be valid UTF-8, a later Decode would take them as UTF-8, and name would come
    // back as one letter instead of two.
    EXPECT_EQ(profile.Encoding(), ProfileEncoding::Utf16LeBom);
    const ProfileText read = ProfileText::Decode(profile.Encode());
    // Compared with whatever Get returned before the change, so the check holds whichever code
    // page is in use.
    EXPECT_EQ(read.Get("Other", "name"), name);
    EXPECT_EQ(read.Get("KVD2730", "GPS"), "C:\\logs");
}

TEST(ProfileText, ReadsAsWindowsDoes) {
    const struct {
        std::string_view text;
        std::optional<std::string> value;
    } cases[] = {
        {"[KVD2730]\nGPS=/a\n", "/a"},
        {"[kvd2730]\ngps=/a\n", "/a"},                    // names ignore case
        {"  [ KVD2730 ]  \n  GPS  =  /a b  \n", "/a b"},  // blanks around names and value
        {"[KVD2730]\nGPS=\"/a b \"\n", "/a b "},          // one pair of quotes removed
        {"[KVD2730]\nGPS=/a\nGPS=/b\n", "/a"},            // the first one counts
        {"[Other]\nGPS=/a\n[KVD2730]\n", std::nullopt},   // another section's key
        {"[KVD2730]\n;GPS=/a\nGPSX=/b\n", std::nullopt},  // a comment, a longer key
        {"GPS=/a\n", std::nullopt},                       // before any section
        {"", std::nullopt},
        {"[KVD2730]\nGPS=\n", ""},
    };
    // Every row reads GPS from section KVD2730. The notes beside the rows give the rule each one
    // pins down; the last row shows that GPS= with nothing after it is "" rather than nullopt.
    for (const auto& c : cases)
        EXPECT_EQ(ProfileText::Decode(Bytes(c.text)).Get("KVD2730", "GPS"), c.value) << c.text;
}

TEST(ProfileText, AddsMissingKeysAndSectionsInTheirPlace) {
    const struct {
        std::string_view before;
        std::string_view after;
    } cases[] = {
        {"[KVD2730]\nA=1\n\n[B]\nC=2\n", "[KVD2730]\nA=1\nGPS=/x\n\n[B]\nC=2\n"},
        {"[B]\nC=2", "[B]\nC=2\n[KVD2730]\nGPS=/x\n"},
        {"[B]\r\nC=2\r\n", "[B]\r\nC=2\r\n[KVD2730]\r\nGPS=/x\r\n"},
        {"[kvd2730]\n  gps = old\n", "[kvd2730]\ngps=/x\n"},
        // A carriage return at the very end ends the line; it does not join the next.
        {"[B]\nC=2\r", "[B]\nC=2\r\n[KVD2730]\nGPS=/x\n"},
        {"[KVD2730]\r", "[KVD2730]\r\nGPS=/x\r\n"},
    };
    // A missing key must go after its section's last key and before the blank line that ends the
    // section. A missing section goes at the end, after the line break that was missing or lone \r
    // is completed. New lines use the ending the file already has. An existing key is rewritten as
    // key=value, keeping its own spelling and losing its blanks.
    for (const auto& c : cases) {
        ProfileText profile = ProfileText::Decode(Bytes(c.before));
        profile.Set("KVD2730", "GPS", "/x");
        EXPECT_EQ(profile.Encode(), Bytes(c.after)) << c.before;
    }
}

TEST(ProfileText, KeepsBlanksAndQuotesAValueHoldsAtEitherEnd) {
    // Each value begins or ends with a blank or a quote, which reading would trim or strip. Set
    // therefore has to write them in a form that Decode turns back into exactly the value.
    for (const std::string value :
         {" /a ", "/a b\t", " ", "\"/a\"", "'x'", "\"", "'a\"", "a\"b\""}) {
        // Tried both where the key is created and where an existing key is replaced, since the two
        // take different paths through Set.
        for (const std::string_view before : {"", "[KVD2730]\nGPS=/old\n"}) {
            ProfileText profile = ProfileText::Decode(Bytes(before));
            profile.Set("KVD2730", "GPS", value);
            EXPECT_EQ(ProfileText::Decode(profile.Encode()).Get("KVD2730", "GPS"), value)
                << "[" << value << "] in [" << before << "]";
        }
    }
}

TEST(ProfileFile, AValueWithALineBreakIsRefusedAndTheFileKept) {
    test::TempDir dir;
    const auto file = dir.path() / "KVD2730.ini";
    test::WriteBytes(file, Bytes("[KVD2730]\nGPS=/kept\n"));
    // Each value holds \n or \r. Written out, it would end the line and could start a new key or
    // even a section, as "\n[Other]" would.
    for (const std::string_view value : {"/a\nb", "/a\r", "\n[Other]"}) {
        std::string error;
        // The write must be refused with an error that mentions the line break, and the file's
        // bytes must stay exactly as before.
        EXPECT_FALSE(WriteProfileString(file, "KVD2730", "GPS", value, error));
        EXPECT_NE(error.find("line break"), std::string::npos) << error;
        EXPECT_EQ(test::ReadText(file), "[KVD2730]\nGPS=/kept\n");
    }
}

TEST(ProfileFile, NewFileIsUtf16WithByteOrderMark) {
    test::TempDir dir;
    test::ScopedConfigHome home(dir.path());
    const auto file = home.file();
    // With no settings file yet, the folder falls back to KVD-2730 under the scratch home folder,
    // because ScopedConfigHome leaves no documents folder in the environment.
    EXPECT_EQ(ReadSaveFolder(dir.path()), PathToUtf8(home.home() / "KVD-2730"));  // no file yet
    std::string error;
    ASSERT_TRUE(WriteSaveFolder(dir.path(), "/srv/ログ", error)) << error;
    // A file made from nothing is UTF-16LE with a byte order mark and CRLF line ends, holding only
    // our section.
    EXPECT_EQ(test::ReadBytes(file), Utf16Le("[KVD2730]\r\nGPS=/srv/ログ\r\n"));
    EXPECT_EQ(ReadSaveFolder(dir.path()), "/srv/ログ");
}

TEST(ProfileFile, ReadOnlyFileIsLeftAlone) {
    test::TempDir dir;
    test::ScopedConfigHome home(dir.path());
    const auto file = home.file();
    std::filesystem::create_directories(file.parent_path());
    test::WriteBytes(file, Bytes("[KVD2730]\nGPS=/kept\n"));
    // Owner read only. The write must fail with "read-only" in the error and leave no second
    // entry, such as a temporary file, beside the settings file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    std::string error;
    EXPECT_FALSE(WriteSaveFolder(dir.path(), "/new", error));
    EXPECT_NE(error.find("read-only"), std::string::npos) << error;
    EXPECT_EQ(ReadSaveFolder(dir.path()), "/kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);
}

TEST(ReadSaveFolder, FallsBackToTheFirstSaveFolderAndTakesLongPathsWhole) {
    test::TempDir dir;
    test::ScopedConfigHome home(dir.path());
    const std::string first = PathToUtf8(home.home() / "KVD-2730");
    // 301 characters, so the value must come back whole and not cut short at a fixed buffer
    // length.
    const std::string longPath = "/" + std::string(300, 'p');
    const struct {
        std::string_view text;
        std::string expected;
    } cases[] = {
        {"[KVD2730]\nGPS=\n", first},
        {"[Other]\nGPS=/x\n", first},
        {"[KVD2730]\nGPS=/x\n", "/x"},
    };
    for (const auto& c : cases) {
        // The scratch settings folder holds no file, so this file in the folder passed in is the
        // one that is read. An empty GPS value and a GPS key in another section both give the
        // fallback folder.
        test::WriteBytes(SettingsFilePath(dir.path()), Bytes(c.text));
        EXPECT_EQ(ReadSaveFolder(dir.path()), c.expected) << c.text;
    }
    test::WriteBytes(SettingsFilePath(dir.path()), Bytes("[KVD2730]\nGPS=" + longPath + "\n"));
    EXPECT_EQ(ReadSaveFolder(dir.path()), longPath);
}

TEST(FindLocalFile, MatchesTheExtensionWithoutCaseAndSkipsFolders) {
    test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.FPT");
    test::WriteBytes(dir.path() / "notes.txt", {});
    test::WriteBytes(dir.path() / "FPT", {});  // no dot: no extension
    // A folder named folder.FPT and a file named FPT, which has no extension, must both be passed
    // over, so there is no match yet.
    EXPECT_EQ(FindLocalFile(dir.path(), ".FPT"), std::nullopt);
    test::WriteBytes(dir.path() / "points.fpt", {});
    test::WriteBytes(dir.path() / "voice.MEM", {});
    EXPECT_EQ(FindLocalFile(dir.path(), ".FPT"), dir.path() / "points.fpt");
    EXPECT_EQ(FindLocalFile(dir.path(), ".mem"), dir.path() / "voice.MEM");
    // A folder that does not exist gives nullopt rather than an error.
    EXPECT_EQ(FindLocalFile(dir.path() / "missing", ".mem"), std::nullopt);
}

TEST(ChooserFilter, CatalogueFiltersSplitIntoTheirEntries) {
    using Entries = std::vector<ChooserFilterEntry>;
    EXPECT_EQ(SplitChooserFilter(MessageText(MsgFilterFpt, kLangIdEnglishUs)),
              (Entries{{"FPT files", "*.FPT"}}));
    EXPECT_EQ(SplitChooserFilter(MessageText(MsgFilterVoice, kLangIdJapanese)),
              (Entries{{"memﾌｧｲﾙ", "*.mem"}}));
    // Pairs are label|pattern. The blank after "A" is trimmed, and the empty field left by the
    // trailing "||" ends the list.
    EXPECT_EQ(SplitChooserFilter("A |*.a|B|*.b||"), (Entries{{"A", "*.a"}, {"B", "*.b"}}));
    // A label without its pattern is dropped, not returned with an empty pattern.
    EXPECT_EQ(SplitChooserFilter("A |*.a|B"), (Entries{{"A", "*.a"}}));  // a half pair
    EXPECT_TRUE(SplitChooserFilter("").empty());
}

}  // namespace
}  // namespace kvd
