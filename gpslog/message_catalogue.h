// Every language-dependent text set at run time, in Japanese and English.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvd {

// Entry numbers fix the table order only; callers name entries.
enum MessageEntry : int32_t {
    MsgProgressTime = 0,
    MsgFilterFpt,
    MsgUpdateGpsPointData,
    MsgGetGpsLogData,
    MsgGpsLogDataList,
    MsgFilterVoice,
    MsgWaitNoAbortDelete,
    MsgPleaseWait,
    MsgAborting,
    MsgSize,
    MsgUpdateError,
    MsgUpdateOk,
    MsgGetDataError,
    MsgGetDataOk,
    MsgFile,
    MsgSelectFile,
    MsgFileName,
    MsgSelectFolder,
    MsgPoints,
    MsgLogs,
    MsgVoices,
    MsgUpdateVoiceData,
    MsgUpdate,
    MsgUpdating,
    MsgSelectRows,
    MsgSynthesis,
    MsgDeleteError,
    MsgDeleteOk,
    MsgGetting,
    MsgEnd,
    MsgConnecting,
    MsgSelect,
    MsgDeleteSelected,
    MsgGetSelected,
    MsgClose,
    MsgSelectStoreFolder,
    MsgRecording,
    MsgSelectAllValid,
    MsgFolderPath,
    MsgDataFilePath,
    MsgGpsLogData,
    MsgKmlTrackSummary,
    MsgDateTimeFormat,
    MsgKmlPointDetailWithHeading,
    MsgKmlPointDetail,
    MsgPath,
};

inline constexpr std::size_t kMessageEntryCount = 46;

// One entry: the same message in both languages, UTF-8.
struct MessagePair {
    std::string_view japanese;
    std::string_view english;
};

extern const std::array<MessagePair, kMessageEntryCount> kMessageCatalogue;

inline constexpr uint16_t kLangIdJapanese = 0x0411;
inline constexpr uint16_t kLangIdEnglishUs = 0x0409;

// Our texts in one language, whichever way they are held: Japanese for 0x0411, English for
// every other language. The catalogue's entries and the program's own texts beyond it
// (kText... pairs) are MessagePairs; a sentence built at run time is a Phrase.
std::string_view Say(const MessagePair& pair, uint16_t langId);
std::string_view MessageText(MessageEntry entry, uint16_t langId);

// A sentence built at run time, in both languages: say(english, japanese) picks one.
class Phrase {
  public:
    explicit Phrase(uint16_t langId) : japanese_(langId == kLangIdJapanese) {}
    std::string operator()(const std::string& english, const std::string& japanese) const {
        return japanese_ ? japanese : english;
    }
    // A cause after the sentence, as the other sentences of the program add one.
    std::string With(const std::string& sentence, const std::string& cause) const {
        if (cause.empty()) return sentence;
        return japanese_ ? sentence + "（" + cause + "）" : sentence + ": " + cause;
    }

  private:
    bool japanese_;
};

// Language identifier of a POSIX locale name: "ja..." is Japanese, anything else English.
uint16_t LangIdFromLocaleName(std::string_view localeName);

// The user's default language as the platform reports it.
uint16_t ReadUserDefaultLangId();

}  // namespace kvd
