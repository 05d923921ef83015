#include "presenters/desktop_session.h"

#include "common/system_text.h"
#include "presenters/desktop_texts.h"
#include "transfer/default_paths.h"

namespace kvd {

DesktopSession::DesktopSession(SessionView& view, InstanceLock& lock, DesktopContext context,
                               TransferWindowMode mode)
    : view_(view), lock_(lock), context_(std::move(context)), mode_(mode) {}

int DesktopSession::Run() {
    if (!lock_.Acquire()) {
        lock_.NotifyRunningCopy();
        view_.ShowAlreadyRunning(AlreadyExistsText(),
                                 std::string(Say(kTextAlreadyRunning, context_.language)));
        return 0;
    }
    {
        const std::lock_guard<std::mutex> guard(secondStarts_->lock);
        secondStarts_->view = &view_;
    }
    lock_.ListenForSecondStart([secondStarts = secondStarts_] {
        const std::lock_guard<std::mutex> guard(secondStarts->lock);
        if (SessionView* view = secondStarts->view)
            view->PostToUi([view] { view->RaiseWindows(); });
    });
    view_.ShowIcon(std::string(Say(kTextExitCommand, context_.language)),
                   std::string(Say(kTextAboutCommand, context_.language)));
    // Said now, not first when a folder is picked and cannot be kept.
    if (const auto problem = SettingsFileProblem(context_.startFolder, context_.language))
        view_.ShowSettingsProblem(std::string(Say(kTextSettingsNotRead, context_.language)),
                                  *problem);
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
    if (startDialog_ != nullptr)
        startDialog_->RequestEnd();
    else
        view_.Quit();
}

void DesktopSession::OnStartDialogOpened(StartPresenter& dialog) {
    startDialog_ = &dialog;
    if (!view_.CanNotify()) return;
    dialog.SetNewTripsHook([this](int count) {
        view_.ShowNotification("KVD-2730", NewTripsText(count, context_.language));
    });
}

void DesktopSession::OnNotificationClicked() {
    if (startDialog_ != nullptr) startDialog_->OnModeButton();
}

void DesktopSession::OnIconClicked() {
    if (startDialog_ != nullptr) view_.RaiseWindows();
}

void DesktopSession::AboutCommand() {
    view_.ShowAbout(AboutTitle(context_.language), AboutText(context_.language));
}

bool DesktopSession::MayOpenMenu() const {
    return startDialog_ == nullptr || !startDialog_->IsSelecting();
}

}  // namespace kvd
