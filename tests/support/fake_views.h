// Fake views of the start dialog and the transfer window for the presenters' tests: they
// record what the windows would do, and the test serves what other threads post.
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presenters/desktop_session.h"
#include "presenters/progress_run.h"
#include "presenters/start_presenter.h"
#include "presenters/transfer_view.h"
#include "support/progress_loop.h"

namespace kvd::test {

using namespace std::chrono_literals;

// What a presenter under test is handed: the language, and the current folder of the test
// as the folder the program started in.
inline DesktopContext TestContext(uint16_t language = kLangIdEnglishUs) {
    return {language, std::filesystem::current_path(), nullptr};  // no icon check: offline
}

class FakeStartView final : public StartView {
  public:
    std::set<StartDialogTimer> running;
    std::vector<std::string> calls;
    bool ready = false;
    // Where the keyboard is. A disabled button loses it as Qt has it lose it: to the next
    // control, End.
    StartFocus focus = StartFocus::EndButton;

    void StartTimer(StartDialogTimer timer, int) override { running.insert(timer); }
    void StopTimer(StartDialogTimer timer) override { running.erase(timer); }
    void PostToUi(std::function<void()> task) override {
        const std::lock_guard guard(lock_);
        posted_.push_back(std::move(task));
    }
    void ShowDeviceReady(bool isReady) override {
        ready = isReady;
        if (!ready && focus == StartFocus::ModeButton) focus = StartFocus::EndButton;
    }
    void FocusOn(StartFocus control) override {
        focus = control == StartFocus::ModeButton && !ready ? StartFocus::Dialog : control;
    }
    StartFocus FocusedControl() const override { return focus; }
    void ClearStatus() override {}
    void OpenTransferWindow(TransferWindowMode mode) override {
        calls.push_back(mode == ModeGpsLog ? "open gps" : "open update");
    }
    void CloseTransferWindow() override { calls.push_back("close window"); }
    void EndDialog() override { calls.push_back("end"); }

    // Runs what the search thread posted, waiting up to `wait` for the first task.
    bool RunPosted(std::chrono::milliseconds wait = 3000ms) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            std::deque<std::function<void()>> tasks;
            {
                const std::lock_guard guard(lock_);
                tasks.swap(posted_);
            }
            if (!tasks.empty()) {
                for (auto& task : tasks) task();
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
    }

    // Waits up to `wait` for a task to be posted, and leaves it for RunPosted.
    bool WaitPosted(std::chrono::milliseconds wait = 3000ms) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            {
                const std::lock_guard guard(lock_);
                if (!posted_.empty()) return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(5ms);
        }
    }
    // What a dialog that is gone does with what is still posted to it.
    void DropPosted() {
        const std::lock_guard guard(lock_);
        posted_.clear();
    }

  private:
    std::mutex lock_;
    std::deque<std::function<void()>> posted_;
};

// The tray window: records what it shows, serves what the lock's thread posts when asked,
// and answers its choosers and boxes for the user.
class FakeSessionView final : public SessionView {
  public:
    std::vector<std::string> calls;
    std::function<void()> duringDialog;
    std::mutex lock;
    std::vector<std::function<void()>> posted;
    bool canNotify = false;
    std::vector<std::string> filesChosen;  // what the file chooser gives
    bool takeOffer = false;                // the box's second button is chosen

    void ShowAlreadyRunning(const std::string& systemText, const std::string& line) override {
        calls.push_back("box " + systemText + " / " + line);
    }
    void ShowSettingsProblem(const std::string& text, const std::string& detail) override {
        calls.push_back("settings " + text + " / " + detail);
    }
    void ShowIcon(const std::string& exitText, const std::string& aboutText) override {
        calls.push_back("icon " + aboutText + " " + exitText);
    }
    void ShowAbout(const std::string& title, const std::string& text) override {
        calls.push_back("about " + title + " / " + text);
    }
    void HideIcon() override { calls.push_back("hide icon"); }
    void RunStartDialog(TransferWindowMode) override {
        calls.push_back("dialog");
        if (duringDialog) duringDialog();
    }
    void PostToUi(std::function<void()> task) override {
        const std::lock_guard guard(lock);
        posted.push_back(std::move(task));
    }
    void RaiseWindows() override { calls.push_back("raise"); }
    void Quit() override { calls.push_back("quit"); }
    bool CanNotify() const override { return canNotify; }
    void ShowNotification(const std::string&, const std::string& text) override {
        calls.push_back("notify " + text);
    }
    void ShowMenuItems(const std::string& autoSaveText, bool autoSaveOn,
                       const std::string& convertText) override {
        calls.push_back("menu " + autoSaveText + (autoSaveOn ? " [on]" : " [off]") + " / " +
                        convertText);
    }
    void OpenFolder(const std::string& folder) override { calls.push_back("open " + folder); }
    std::vector<std::string> ChooseFiles(const std::string& filter, const std::string&) override {
        calls.push_back("choose " + filter);
        return filesChosen;
    }
    void RunProgress(ProgressRun& run, std::function<void()> operation) override {
        calls.push_back("progress");
        ProgressLoop loop;
        loop.Run(run, std::move(operation));
    }
    bool ShowMessageOffering(const std::string& text, const std::string& detail,
                             const std::string& offer) override {
        calls.push_back("message " + text + " / " + detail + " / " + offer);
        return takeOffer && !offer.empty();
    }
};

// A transfer window for the start dialog to hold: only its chooser matters here.
class QuietTransferView final : public TransferView {
  public:
    std::function<void()> duringChooser;
    void SetText(TransferControl, const std::string&) override {}
    std::string Text(TransferControl) const override { return {}; }
    void SetVisible(TransferControl, bool) override {}
    void SetEnabled(TransferControl, bool) override {}
    void SetChecked(TransferControl, bool) override {}
    void SetChoices(TransferControl, const std::vector<std::string>&, int) override {}
    void SetLayout(TransferWindowMode) override {}
    void SetListHeadings(const std::vector<std::string>&) override {}
    void SetRows(const std::vector<ListRow>&) override {}
    void SetListNotice(const std::string&) override {}
    void SetNewMarks(const std::vector<bool>&, const std::string&) override {}
    void SetTicks(const std::vector<bool>&) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    bool ShowMessageOffering(const std::string&, const std::string&, const std::string&) override {
        return false;
    }
    void OpenFolder(const std::string&) override {}
    bool Ask(const std::string&, const std::string&, const std::string&) override { return false; }
    std::optional<std::string> ChooseFolder(const std::string&, const std::string&) override {
        if (duringChooser) duringChooser();
        return std::nullopt;
    }
    std::optional<std::string> ChooseFile(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    void RunProgress(ProgressRun& run, std::function<void()> operation) override {
        test::ProgressLoop loop;
        loop.Run(run, std::move(operation));
    }
    void CloseWindow() override {}
};

}  // namespace kvd::test
