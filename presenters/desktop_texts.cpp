/*
 * Builds the About box, new-trip notification and unsaved-delete question texts, in Japanese when
 * the language id says so and in English otherwise.
 */
#include "presenters/desktop_texts.h"

#ifndef KVD_VERSION
// The fallback used when the build does not define a version.
#define KVD_VERSION "unknown"
#endif

namespace kvd {

std::string_view ProgramVersion() { return KVD_VERSION; }

std::string AboutTitle(uint16_t langId) {
    return Phrase(langId)("About KVD-2730", "KVD-2730 のバージョン情報");
}

std::string AboutText(uint16_t langId) {
    const std::string version(ProgramVersion());
    return Phrase(langId)("KVD-2730 companion\nVersion " + version,
                          "KVD-2730 コンパニオン\nバージョン " + version);
}

std::string NewTripsText(int count, uint16_t langId) {
    const std::string n = std::to_string(count);
    // The Japanese text has one form for every count, and the English text is singular only for 1,
    // so 0 reads "0 new trips".
    if (langId == kLangIdJapanese) return "KVD-2730 に新しいトリップが " + n + " 件あります";
    return n + (count == 1 ? " new trip" : " new trips") + " on the KVD-2730";
}

std::string UnsavedDeleteQuestion(const std::vector<RowEntry>& logs, const std::string& folder,
                                  uint16_t langId) {
    const Phrase say(langId);
    std::string list;
    for (const RowEntry& log : logs) {
        list += "\n    " + log.name;
        // A negative size means it is not known, and the line then shows only the name.
        if (log.size >= 0) {
            const std::string size = std::to_string(log.size);
            list += say(" (" + size + " bytes)", "（" + size + " バイト）");
        }
    }
    if (langId == kLangIdJapanese)
        return "次のログは保存先フォルダー " + folder + " にまだ保存されていません:" + list +
               "\n\n装置から削除しますか？";
    return "These logs are not saved in the folder " + folder + " yet:" + list +
           "\n\nDelete them from the device?";
}

}  // namespace kvd
