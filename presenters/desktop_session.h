// The desktop program's run, without a toolkit: one copy per user, the icon in the
// notification area, the start dialog for the program's whole life, and the icon's exit
// command, whatever window is open at the time. No global holds a window.
//
//   DesktopSession session(view, lock, DesktopContext::OfThisProcess());
//   return session.Run();
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/cancel_request.h"
#include "presenters/auto_save.h"
#include "presenters/instance_lock.h"
#include "presenters/start_presenter.h"

namespace kvd {

class ProgressRun;

// What a front end's tray window does for the session. Texts are UTF-8.
class SessionView {
  public:
    virtual ~SessionView() = default;
    // The "ERROR" box of a second copy: the system's own text, then our line.
    virtual void ShowAlreadyRunning(const std::string& systemText, const std::string& line) = 0;
    // A box before the start dialog: the settings file the program found cannot be read
    // (`text`), and why (`detail`).
    virtual void ShowSettingsProblem(const std::string& text, const std::string& detail) = 0;
    // The icon with its tip and its menu: About (`aboutText`), then Exit (`exitText`);
    // without a tray host the program goes on without it.
    virtual void ShowIcon(const std::string& exitText, const std::string& aboutText) = 0;
    // The About box over the program's windows.
    virtual void ShowAbout(const std::string& title, const std::string& text) = 0;
    virtual void HideIcon() = 0;
    // Runs the start dialog modally, its button opening `mode`; the view hands the dialog's
    // presenter to OnStartDialogOpened and calls OnStartDialogClosed when it has ended.
    virtual void RunStartDialog(TransferWindowMode mode) = 0;
    // Any thread: runs `task` on the UI thread soon.
    virtual void PostToUi(std::function<void()> task) = 0;
    // Brings the start dialog (or the window over it) to the front.
    virtual void RaiseWindows() = 0;
    // Ends the program's event loop when no dialog runs it.
    virtual void Quit() = 0;
    // Whether the desktop shows notifications from the icon; false where it has no service.
    virtual bool CanNotify() const = 0;
    // A notification from the icon; clicking it calls DesktopSession::OnNotificationClicked.
    virtual void ShowNotification(const std::string& title, const std::string& text) = 0;

    // The icon menu's items above the exit command: saving on plug-in, a tick that shows
    // `autoSaveOn` and calls DesktopSession::OnAutoSaveChosen, and the conversion of log
    // files, which calls DesktopSession::OnConvertChosen.
    virtual void ShowMenuItems(const std::string& autoSaveText, bool autoSaveOn,
                               const std::string& convertText) = 0;
    // Shows the folder in the desktop's file manager.
    virtual void OpenFolder(const std::string& folder) = 0;
    // Files to open, or none when the user cancelled. `catalogueFilter` as TransferView's.
    virtual std::vector<std::string> ChooseFiles(const std::string& catalogueFilter,
                                                 const std::string& startFolder) = 0;
    // A progress dialog of its own, as TransferView::RunProgress.
    virtual void RunProgress(ProgressRun& run, std::function<void()> operation) = 0;
    // A box captioned "Message" with OK and, unless `offer` is empty, a second button; true
    // when the user chose it.
    virtual bool ShowMessageOffering(const std::string& text, const std::string& detail,
                                     const std::string& offer) = 0;
};

class DesktopSession {
  public:
    DesktopSession(SessionView& view, InstanceLock& lock, DesktopContext context,
                   TransferWindowMode mode = ModeGpsLog);

    // What the start dialog and the windows over it are handed.
    const DesktopContext& Context() const { return context_; }

    // The whole run; returns the program's exit status. A second copy shows the "ERROR" box,
    // asks the first to come to the front and returns without a dialog or an icon.
    int Run();

    // The icon's exit command: ends the start dialog at once; with the transfer window open,
    // once it has closed (an operation under way there is stopped first); with no start
    // dialog, the program itself.
    void ExitCommand();
    // No menu while a chooser of the transfer window is open.
    bool MayOpenMenu() const;
    // A left click or a double click on the icon: the start dialog comes to the front, with
    // the window open over it.
    void OnIconClicked();
    // The menu's About command.
    void AboutCommand();

    // Where the desktop can tell, the dialog announces the logs the save folder lacks.
    void OnStartDialogOpened(StartPresenter& dialog);
    // The notification of new trips opens the transfer window; that of trips saved on plug-in
    // opens the folder they went to.
    void OnNotificationClicked();
    // The menu's tick of saving on plug-in, changed to `on`: kept in the settings; turned off,
    // it also stops a save under way at its next block.
    void OnAutoSaveChosen(bool on);
    bool AutoSaveOn() const { return autoSave_.IsOn(); }
    // "Convert files…": log files chosen, converted under a progress dialog into the save
    // folder, the outcome in a box. Nothing while a conversion is under way.
    void OnConvertChosen();
    void OnStartDialogClosed() { startDialog_ = nullptr; }
    StartPresenter* StartDialog() const { return startDialog_; }

  private:
    // What the lock's listening thread reaches: the view, only while Run() runs. The lock
    // goes on listening after the run and may outlive the session and its view.
    struct SecondStarts {
        std::mutex lock;
        SessionView* view = nullptr;  // guarded by lock
    };

    SessionView& view_;
    InstanceLock& lock_;
    DesktopContext context_;
    std::shared_ptr<SecondStarts> secondStarts_ = std::make_shared<SecondStarts>();
    TransferWindowMode mode_;
    StartPresenter* startDialog_ = nullptr;
    AutoSave autoSave_;
    std::string savedFolder_;  // where the last notification's trips went; empty: new trips
    bool converting_ = false;
    CancelRequest convertCancel_;  // of the conversion under way
};

}  // namespace kvd
