// The keyboard and the layout both front ends take from the presenters: access keys, the
// transfer window that grows, and its size as the settings keep it. No device, no toolkit;
// these run under Wine too.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gpslog/message_catalogue.h"
#include "presenters/keyboard.h"
#include "presenters/window_layout.h"

namespace kvd {
namespace {

TEST(AccessKeys, AreMarkedInTheWordOrAfterItAsEachLanguageWritesThem) {
    struct Case {
        const char* text;
        char key;
        uint16_t lang;
        const char* marked;
        const char* shown;  // what WithoutAccessKey gives back
    };
    const Case cases[] = {
        {"GPS log data", 'G', kLangIdEnglishUs, "&GPS log data", "GPS log data"},
        {"folder path", 'F', kLangIdEnglishUs, "&folder path", "folder path"},  // any case
        {"data file path", 'T', kLangIdEnglishUs, "da&ta file path", "data file path"},
        {"Select all", 'a', kLangIdEnglishUs, "Select &all", "Select all"},
        {"Close", 'X', kLangIdEnglishUs, "Close(&X)", "Close(X)"},  // not in the text
        {"保存フォルダ", 'F', kLangIdJapanese, "保存フォルダ(&F)", "保存フォルダ(F)"},
        {"Update", 'U', kLangIdJapanese, "Update(&U)", "Update(U)"},  // Japanese: always after
        {"Maps & more", 'M', kLangIdEnglishUs, "&Maps && more", "Maps & more"},
        {"Maps & more", 'o', kLangIdEnglishUs, "Maps && m&ore", "Maps & more"},
        {"A & B", 0, kLangIdEnglishUs, "A && B", "A & B"},  // no key: only the & kept
        {"", 'E', kLangIdEnglishUs, "(&E)", "(E)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string marked = WithAccessKey(c.text, c.key, c.lang);
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(WithoutAccessKey(marked), c.shown);
    }
}

// Within one window no two controls share a key, and in English every key is a letter of its
// own text, so that it is underlined where it stands.
TEST(AccessKeys, EachWindowHasItsOwnKeysAndEnglishMarksThemInTheText) {
    using enum TransferControl;
    struct Control {
        TransferControl control;
        MessageEntry text;
    };
    const std::map<TransferWindowMode, std::vector<Control>> windows{
        {ModeGpsLog,
         {{PathLabel, MsgFolderPath},
          {SelectButton, MsgSelect},
          {GetButton, MsgGetSelected},
          {ListLabel, MsgGpsLogDataList},
          {SelectAllLabel, MsgSelectAllValid},
          {DeleteButton, MsgDeleteSelected}}},
        {ModeUpdate,
         {{PathLabel, MsgDataFilePath},
          {SelectButton, MsgSelect},
          {GetButton, MsgUpdate},
          {VoicePathLabel, MsgDataFilePath},
          {SelectVoiceButton, MsgSelect},
          {UpdateVoiceButton, MsgUpdate}}},
    };
    for (const auto& [mode, controls] : windows) {
        SCOPED_TRACE(mode);
        std::set<char> keys{kCloseAccessKey};
        for (const Control& control : controls) {
            const char key = AccessKey(control.control, mode);
            ASSERT_NE(key, 0) << static_cast<int>(control.control);
            EXPECT_TRUE(keys.insert(key).second) << "twice: " << key;
            const std::string english =
                WithAccessKey(MessageText(control.text, kLangIdEnglishUs), key, kLangIdEnglishUs);
            EXPECT_EQ(english.find('('), std::string::npos) << english;
            EXPECT_EQ(WithoutAccessKey(english), MessageText(control.text, kLangIdEnglishUs));
        }
        // The headings name no field: no key.
        EXPECT_EQ(AccessKey(HeaderLabel, mode), 0);
        EXPECT_EQ(AccessKey(VoiceLabel, mode), 0);
    }
    for (const TransferWindowMode mode : {ModeGpsLog, ModeUpdate}) {
        const char mode_key = StartAccessKey(StartFocus::ModeButton, mode);
        const char end_key = StartAccessKey(StartFocus::EndButton, mode);
        EXPECT_NE(mode_key, end_key);
        EXPECT_EQ(StartAccessKey(StartFocus::Dialog, mode), 0);
    }
}

TEST(TransferLayout, TheListTakesTheRoomAndTheRestKeepsItsPlace) {
    using namespace layout::transfer;
    // The design itself: the list as designed.
    const layout::Rect design = ListRect(kGpsLogClient);
    EXPECT_EQ(design.x, kList.x);
    EXPECT_EQ(design.width, kList.width);
    EXPECT_EQ(design.height, kList.height);
    // Larger: every pixel beyond the design goes to the list and to its name column.
    const layout::Rect grown = ListRect({kGpsLogClient.width + 300, kGpsLogClient.height + 200});
    EXPECT_EQ(grown.x, kList.x);
    EXPECT_EQ(grown.y, kList.y);
    EXPECT_EQ(grown.width, kList.width + 300);
    EXPECT_EQ(grown.height, kList.height + 200);
    const auto widths = ColumnWidthsFor(grown.width);
    for (std::size_t k = 0; k < kColumnCount; ++k) {
        EXPECT_EQ(widths[k], kColumnWidths[k] + (k == 1 ? 300 : 0)) << k;
    }
    // The outline's pane: under the list, as wide, inside the window, growing only in width.
    const layout::Rect pane = OutlineRect(kGpsLogClient);
    EXPECT_EQ(pane.x, design.x);
    EXPECT_EQ(pane.width, design.width);
    EXPECT_EQ(pane.y, design.y + design.height + kOutlineGap);
    EXPECT_LE(pane.y + pane.height, kGpsLogClient.height);
    const layout::Rect grownPane =
        OutlineRect({kGpsLogClient.width + 300, kGpsLogClient.height + 200});
    EXPECT_EQ(grownPane.width, grown.width);
    EXPECT_EQ(grownPane.height, pane.height);
    EXPECT_EQ(grownPane.y, grown.y + grown.height + kOutlineGap);
    // Smaller than the design (a window manager's wish): the design stands.
    const layout::Rect small = ListRect({200, 100});
    EXPECT_EQ(small.width, kList.width);
    EXPECT_EQ(small.height, kList.height);
    EXPECT_EQ(ColumnWidthsFor(100)[1], kColumnWidths[1]);
}

TEST(TransferLayout, TheFormatChoiceGrowsToItsTextButNotIntoTheGetButton) {
    using namespace layout::transfer;
    const int widest = kGetButton.x - kFormatChoiceGap - kFormatChoice.x;
    const std::pair<int, int> cases[] = {
        {0, kFormatChoice.width},                              // nothing measured: the design
        {kFormatChoice.width - 10, kFormatChoice.width},       // short entries: the design
        {kFormatChoice.width + 30, kFormatChoice.width + 30},  // "KMZ (zipped KML)"
        {widest, widest},
        {widest + 200, widest},  // a long entry: the open list shows the rest
    };
    for (const auto& [needed, width] : cases) {
        SCOPED_TRACE(needed);
        const layout::Rect area = FormatChoiceRect(needed);
        EXPECT_EQ(area.width, width);
        EXPECT_EQ(area.x, kFormatChoice.x);
        EXPECT_LE(area.x + area.width + kFormatChoiceGap, kGetButton.x);
    }
}

TEST(TransferLayout, TheSizeKeptInTheSettingsIsReadBackOrRefused) {
    using namespace layout::transfer;
    struct Case {
        const char* text;
        bool read;
        int width;
        int height;
        bool maximised;
    };
    const Case cases[] = {
        {"900x500", true, 900, 500, false},
        {"900x500,maximised", true, 900, 500, true},
        {"100x100", true, kGpsLogClient.width, kGpsLogClient.height, false},  // raised
        {"900x100", true, 900, kGpsLogClient.height, false},
        {"20000x20000", true, 20000, 20000, false},
        {"20001x500", false, 0, 0, false},  // beyond any screen
        {"", false, 0, 0, false},
        {"900", false, 0, 0, false},
        {"900x", false, 0, 0, false},
        {"x500", false, 0, 0, false},
        {"-900x500", false, 0, 0, false},
        {"900x-500", false, 0, 0, false},
        {"900 x 500", false, 0, 0, false},
        {"900x500,max", false, 0, 0, false},
        {"900x500x3", false, 0, 0, false},
        {"99999999999x500", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto placement = ParsePlacement(c.text);
        ASSERT_EQ(placement.has_value(), c.read);
        if (!placement) continue;
        EXPECT_EQ(placement->client.width, c.width);
        EXPECT_EQ(placement->client.height, c.height);
        EXPECT_EQ(placement->maximised, c.maximised);
        // What is written reads back as it was.
        EXPECT_EQ(ParsePlacement(PlacementText(*placement)), placement);
    }
}

}  // namespace
}  // namespace kvd
