/*
 * Runs the tray program for one user from start to exit. Run takes the instance lock and otherwise
 * only alerts the running copy. It shows the icon and menu, then blocks in the modal start dialog.
 * The lock's listener thread reaches the view through the shared SecondStarts block, and only
 * while Run runs. While the dialog lives, startDialog_ is set, and the dialog gets hooks for new
 * trips and for saving on plug-in. The saving job runs off the UI thread and returns a task that
 * records savedFolder_ and notifies. The menu handlers work on the same startDialog_, autoSave_
 * and convertCancel_ state.
 */
#include "presenters/desktop_session.h"

#include "common/system_text.h"
#include "presenters/convert_files.h"
#include "presenters/desktop_texts.h"
#include "presenters/progress_run.h"
#include "transfer/default_paths.h"

namespace kvd {

// autoSave_ is declared after context_, so it is built from the moved-into member, not from the
// empty parameter.
DesktopSession::DesktopSession(SessionView& view, InstanceLock& lock, DesktopContext context,
                               TransferWindowMode mode)
    : view_(view), lock_(lock), context_(std::move(context)), mode_(mode), autoSave_(context_) {}

int DesktopSession::Run() {
    // Acquire is false only when another live copy holds the lock; this copy then wakes it and
    // exits with status 0.
    if (!lock_.Acquire()) {
        lock_.NotifyRunningCopy();
        view_.ShowAlreadyRunning(AlreadyExistsText(),
                                 std::string(Say(kTextAlreadyRunning, context_.language)));
        return 0;
    }
    {
        // The view is published before the listener starts, so the first second start already
        // finds it.
        const std::lock_guard<std::mutex> guard(secondStarts_->lock);
        secondStarts_->view = &view_;
    }
    // The lambda holds its own shared_ptr, so the block stays valid after the session is gone
    // while the lock's thread keeps listening.
    lock_.ListenForSecondStart([secondStarts = secondStarts_] {
        const std::lock_guard<std::mutex> guard(secondStarts->lock);
        // The callback runs on the lock's thread, so raising the windows is posted to the UI
        // thread.
        if (SessionView* view = secondStarts->view)
            view->PostToUi([view] { view->RaiseWindows(); });
    });
    view_.ShowIcon(std::string(Say(kTextExitCommand, context_.language)),
                   std::string(Say(kTextAboutCommand, context_.language)));
    view_.ShowMenuItems(std::string(Say(kTextAutoSaveCommand, context_.language)), autoSave_.IsOn(),
                        std::string(Say(kTextConvertCommand, context_.language)));
    // Said now, not first when a folder is picked and cannot be kept.
    if (const auto problem = SettingsFileProblem(context_.startFolder, context_.language))
        view_.ShowSettingsProblem(std::string(Say(kTextSettingsNotRead, context_.language)),
                                  *problem);
    // Blocks until the start dialog has ended; OnStartDialogOpened and the menu handlers run from
    // inside this call.
    view_.RunStartDialog(mode_);
    view_.HideIcon();
    {
        // From now on a second start finds the lock and nothing else: the view may go.
        const std::lock_guard<std::mutex> guard(secondStarts_->lock);
        secondStarts_->view = nullptr;
    }
    return 0;
}

void DesktopSession::ExitCommand() {
    convertCancel_.Request();  // a conversion under way stops before its next file
    // With a dialog, the dialog ends and so does Run; without one, the event loop is ended
    // directly.
    if (startDialog_ != nullptr)
        startDialog_->RequestEnd();
    else
        view_.Quit();
}

void DesktopSession::OnStartDialogOpened(StartPresenter& dialog) {
    startDialog_ = &dialog;
    // Saving on plug-in says what it did through the icon, and is stopped from its menu:
    // without them it does not run.
    if (!view_.CanNotify()) return;
    dialog.SetNewTripsHook([this](int count) {
        // Clearing the folder makes a click on this notification open the transfer window rather
        // than a folder.
        savedFolder_.clear();
        view_.ShowNotification("KVD-2730", NewTripsText(count, context_.language));
    });
    dialog.SetArrivalWork([this](const std::string& port) -> ExchangeWorker::Job {
        // An empty Job means nothing is run for this arrival.
        if (!autoSave_.IsOn()) return {};
        // The job holds its own copy: the menu may change the session's meanwhile.
        return [this, port, autoSave = autoSave_](const CancelRequest& cancel) {
            const AutoSaveOutcome outcome = autoSave.SaveNew(port, cancel);
            return ExchangeWorker::Task([this, outcome, autoSave] {
                const std::optional<std::string> notice = autoSave.Notice(outcome);
                if (!notice) return;
                // The folder is recorded only when there is a notice, so a click opens the folder
                // of the last trips that were reported.
                savedFolder_ = outcome.folder;
                view_.ShowNotification("KVD-2730", *notice);
            });
        };
    });
}

void DesktopSession::OnNotificationClicked() {
    if (!savedFolder_.empty())
        view_.OpenFolder(savedFolder_);
    else if (startDialog_ != nullptr)
        startDialog_->OnModeButton();
}

void DesktopSession::OnAutoSaveChosen(bool on) {
    std::string error;
    if (!autoSave_.SetOn(on, error))
        view_.ShowSettingsProblem(std::string(Say(kTextAutoSaveNotKept, context_.language)), error);
    // The arrival work is stopped even when the setting could not be kept.
    if (!on && startDialog_ != nullptr) startDialog_->StopArrivalWork();
}

void DesktopSession::OnConvertChosen() {
    // The flag stops a second conversion from starting while one is under way.
    if (converting_) return;
    converting_ = true;
    // The guard's destructor resets converting_ on every return below.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{converting_};
    const ConvertFiles convert(context_);
    // Clearing before the chooser opens lets an ExitCommand made while it is open be seen on the
    // next check.
    convertCancel_.Clear();
    const std::vector<std::string> files = view_.ChooseFiles(
        std::string(Say(kTextConvertFilter, context_.language)), PathToUtf8(context_.startFolder));
    if (files.empty() || convertCancel_.IsRequested()) return;  // or the program ends
    const ConvertTarget target = convert.Target();
    if (const auto problem = convert.FolderProblem(target)) {
        view_.ShowMessageOffering(std::string(Say(kTextConvertNothing, context_.language)),
                                  *problem, {});
        return;
    }
    std::vector<ConvertedFile> results;
    {
        // results is read only after this block, once the run has been joined and destroyed.
        ProgressRun run(
            ProgressStyle::Endless(std::string(Say(kTextConverting, context_.language)), true),
            convertCancel_, context_.language);
        view_.RunProgress(run, [&] { results = convert.Run(files, target, convertCancel_, &run); });
        run.Join();
    }
    const ConvertFiles::Box box = convert.Describe(results);
    // An empty offer shows only OK, so the folder opens only when it was offered and chosen.
    if (view_.ShowMessageOffering(
            box.text, box.detail,
            box.offerFolder ? std::string(Say(kTextOpenFolder, context_.language)) : std::string()))
        view_.OpenFolder(target.folder);
}

void DesktopSession::OnIconClicked() {
    // Without a start dialog, a click on the icon does nothing.
    if (startDialog_ != nullptr) view_.RaiseWindows();
}

void DesktopSession::AboutCommand() {
    view_.ShowAbout(AboutTitle(context_.language), AboutText(context_.language));
}

bool DesktopSession::MayOpenMenu() const {
    // The menu may always open while there is no start dialog.
    return startDialog_ == nullptr || !startDialog_->IsSelecting();
}

}  // namespace kvd
