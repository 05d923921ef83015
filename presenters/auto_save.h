// Saving on plug-in: each time the device is found, the logs the save folder does not hold yet
// (by the one rule of "saved in this folder") are downloaded into it, in the formats the
// transfer window saves in, through the same job as a get; the icon then says what was saved.
// It never deletes anything from the device. Off unless the user turned it on; the choice is
// kept in the settings.
//
//   AutoSave autoSave(context);                            // the choice as the settings hold it
//   const AutoSaveOutcome done = autoSave.SaveNew(port, cancel);  // on the exchange thread
//   if (const auto text = autoSave.Notice(done)) view.ShowNotification("KVD-2730", *text);
#pragma once

#include <optional>
#include <string>

#include "common/cancel_request.h"
#include "gpslog/message_catalogue.h"
#include "presenters/desktop_context.h"
#include "transfer/transfer_job.h"

namespace kvd {

inline constexpr MessagePair kTextAutoSaveCommand{"接続時に新しいトリップを保存",
                                                  "Save new trips when plugged in"};
inline constexpr MessagePair kTextAutoSaveNotKept{
    "接続時の保存の設定を設定ファイルに保存できませんでした",
    "The choice to save on plug-in could not be kept in the settings file"};

// What one plug-in's saving did.
struct AutoSaveOutcome {
    std::string folder;    // where it saved, UTF-8
    int saved = 0;         // new logs whose files were all written
    int notSaved = 0;      // new logs it tried and could not save whole
    std::string problem;   // the first cause of a failure, one line; empty when none
    bool stopped = false;  // stopped before it was done (the menu, the window, the program's end)
};

class AutoSave {
  public:
    // Reads the choice from the settings of the folder the program started in.
    explicit AutoSave(DesktopContext context);

    bool IsOn() const { return on_; }
    // The menu's tick: taken at once, for this run whatever happens; false with why when the
    // settings cannot keep it.
    bool SetOn(bool on, std::string& error);

    // On the exchange thread: lists the device at `port` and saves the logs the save folder
    // does not hold yet. `observer` follows the job (none: nothing reported along the way).
    AutoSaveOutcome SaveNew(const std::string& port, const CancelRequest& cancel,
                            JobObserver* observer = nullptr) const;

    // What the icon says afterwards, in the user's language: the trips saved and where, and
    // a failure with its cause. None when nothing was new, and after a stop with nothing
    // saved.
    std::optional<std::string> Notice(const AutoSaveOutcome& outcome) const;

  private:
    DesktopContext context_;
    bool on_ = false;
};

}  // namespace kvd
