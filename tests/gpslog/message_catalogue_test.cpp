/*
 * Tests that message lookup returns the Japanese text of each catalogue pair only for language id
 * 0x0411 and the English text for every other id. They also check that named entries sit at fixed
 * indices with exact strings, and that full-width characters, reference marks and CR LF breaks
 * survive in the stored texts. The locale tests map locale names to language ids and check the
 * precedence of LC_ALL, LC_MESSAGES and LANG. LocaleEnvironment saves those three variables before
 * the test changes them and restores them afterwards.
 */
#include "gpslog/message_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kvd {
namespace {

// Every entry is checked under every id, so one swapped pair anywhere in the table fails. 0x0811
// shares its low byte with 0x0411 and must still give English, so the lookup has to compare the
// whole id.
TEST(MessageCatalogue, JapaneseOnlyFor0x0411) {
    struct Case {
        uint16_t langId;
        bool japanese;
    };
    for (const Case& c : {Case{0x0411, true}, Case{0x0409, false}, Case{0x0404, false},
                          Case{0x0000, false}, Case{0x0811, false}}) {
        for (std::size_t i = 0; i < kMessageEntryCount; ++i) {
            const auto entry = static_cast<MessageEntry>(i);
            const MessagePair& pair = kMessageCatalogue[i];
            EXPECT_EQ(MessageText(entry, c.langId), c.japanese ? pair.japanese : pair.english)
                << "language " << c.langId << " entry " << i;
        }
    }
}

// Entries by name against their texts: the table order is what other code relies on.
TEST(MessageCatalogue, EntriesSitAtTheirPlaceWithExactTexts) {
    struct Case {
        MessageEntry entry;
        int number;
        const char* japanese;
        const char* english;
    };
    // The numbers are the enum values other code relies on; MsgPath at 45 is checked below as the
    // last entry as well.
    const Case cases[] = {
        {MsgProgressTime, 0, "%s %d %%\n\n経過時間：%.0f s  残り時間：%.0f s",
         "%s %d %%\n\nSpent time：%.0f s  Estimated time：%.0f s"},
        {MsgFilterFpt, 1, "FPTﾌｧｲﾙ |*.FPT||", "FPT files |*.FPT||"},
        {MsgFilterVoice, 5, "memﾌｧｲﾙ |*.mem||", "mem files |*.mem||"},
        {MsgWaitNoAbortDelete, 6, "お待ちください　※削除は中断できません",
         "Please wait※can not abort deleting"},
        {MsgGetting, 28, "取得中", "Getting"},
        {MsgSelectAllValid, 37, "全て選択※無効なファイルは選択できません。",
         "Select all※can not select invalid files"},
        {MsgGpsLogData, 40, "GPSログデータ", "GPS log data"},
        {MsgDateTimeFormat, 42, "%04d/%02d/%02d %02d:%02d:%02d", "%04d/%02d/%02d %02d:%02d:%02d"},
        {MsgPath, 45, "経路", "Path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(c.entry), c.number);
        EXPECT_EQ(MessageText(c.entry, kLangIdJapanese), c.japanese) << c.number;
        EXPECT_EQ(MessageText(c.entry, kLangIdEnglishUs), c.english) << c.number;
    }
    // Adding an entry after MsgPath, or removing one before it, changes the count and fails here.
    EXPECT_EQ(static_cast<std::size_t>(MsgPath) + 1, kMessageEntryCount);
}

// The characters that are easy to lose, by their code points.
TEST(MessageCatalogue, KeepsTheUnusualCharacters) {
    // These look like an ordinary space, colon, asterisk or katakana but are distinct code points,
    // so the escapes pin the exact UTF-8 bytes expected.
    const std::string_view ideographicSpace = "\u3000";
    const std::string_view fullWidthColon = "\uFF1A";
    const std::string_view referenceMark = "\u203B";
    const std::string_view halfWidthFu = "\uFF8C";

    // In the Japanese text the ideographic space and reference mark must follow the phrase
    // directly; the English text must have no ASCII space before its mark.
    const auto wait = MessageText(MsgWaitNoAbortDelete, kLangIdJapanese);
    EXPECT_NE(wait.find(std::string("お待ちください") + std::string(ideographicSpace) +
                        std::string(referenceMark)),
              std::string_view::npos);
    EXPECT_EQ(MessageText(MsgWaitNoAbortDelete, kLangIdEnglishUs).find(" ※"),
              std::string_view::npos);
    // Both languages use the full-width colon and never an ASCII one. The second find starts one
    // past the first match, which proves at least two colons.
    for (uint16_t lang : {kLangIdJapanese, kLangIdEnglishUs}) {
        const auto progress = MessageText(MsgProgressTime, lang);
        EXPECT_EQ(progress.find(':'), std::string_view::npos);
        EXPECT_NE(progress.find(fullWidthColon), std::string_view::npos);
        EXPECT_NE(progress.find(fullWidthColon, progress.find(fullWidthColon) + 1),
                  std::string_view::npos);
    }
    // The Japanese filter text must keep its half-width katakana rather than a full-width form.
    EXPECT_NE(MessageText(MsgFilterFpt, kLangIdJapanese).find(halfWidthFu), std::string_view::npos);
    EXPECT_NE(MessageText(MsgSelectAllValid, kLangIdEnglishUs).find(referenceMark),
              std::string_view::npos);
    // The track summary keeps its CR LF line breaks.
    EXPECT_NE(MessageText(MsgKmlTrackSummary, kLangIdEnglishUs).find("%d/%d/%d\r\n%d:%d:%d"),
              std::string_view::npos);
    EXPECT_NE(MessageText(MsgKmlTrackSummary, kLangIdJapanese).find("%d年%d月%d日\r\n%d時%d分%d秒"),
              std::string_view::npos);
}

// The cases cover Japanese locales with and without an encoding suffix, which map to 0x0411.
// Empty, C, POSIX and other languages fall back to 0x0409.
TEST(UserLanguage, LocaleNamesStartingWithJaAreJapanese) {
    struct Case {
        const char* locale;
        uint16_t langId;
    };
    for (const Case& c :
         {Case{"ja_JP.UTF-8", 0x0411}, Case{"ja", 0x0411}, Case{"ja_JP.eucJP", 0x0411},
          Case{"en_US.UTF-8", 0x0409}, Case{"C", 0x0409}, Case{"POSIX", 0x0409}, Case{"", 0x0409},
          Case{"de_DE", 0x0409}, Case{"zh_TW", 0x0409}}) {
        EXPECT_EQ(LangIdFromLocaleName(c.locale), c.langId) << c.locale;
    }
}

// Keeps the process environment unchanged across the test: the constructor records the three
// variables, and the destructor puts back each value or unsets the ones that were absent.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (const char* v = std::getenv(kNames[i])) saved_[i] = v;
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            if (saved_[i]) {
                ::setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kNames[i]);
            }
        }
    }
    // A nullptr unsets the variable, while an empty string sets it to empty. The case table shows
    // that ReadUserDefaultLangId treats the two the same way.
    void Set(const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[3] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            if (values[i] == nullptr) {
                ::unsetenv(kNames[i]);
            } else {
                ::setenv(kNames[i], values[i], 1);
            }
        }
    }

  private:
    static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    // The optional tells a variable that was absent apart from one that was set to empty, so
    // restoring recreates the exact state.
    std::optional<std::string> saved_[3];
};

TEST(UserLanguage, LcAllThenLcMessagesThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        uint16_t langId;
    };
    // The first nonempty variable of LC_ALL, LC_MESSAGES and LANG decides, even if a later one
    // names another language. With none set, the result is 0x0409.
    const Case cases[] = {
        {"ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8", 0x0411},
        {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", 0x0409},
        {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", 0x0411},
        {"", "", "ja_JP.UTF-8", 0x0411},  // empty variables do not count
        {nullptr, nullptr, "ja_JP.UTF-8", 0x0411},
        {nullptr, nullptr, nullptr, 0x0409},
    };
    // Declared before the loop, so its destructor restores the environment once, after all cases,
    // even when an expectation fails.
    LocaleEnvironment environment;
    for (const Case& c : cases) {
        environment.Set(c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(ReadUserDefaultLangId(), c.langId);
    }
}

}  // namespace
}  // namespace kvd
