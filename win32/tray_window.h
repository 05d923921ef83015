// The hidden tray window: the Windows view of the DesktopSession. It carries the program's
// icon in the notification area with its menu (About, Exit), runs the start dialog for the
// program's whole life, and brings it to the front when a second copy starts.
#pragma once

#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <string>
#include <vector>

#include "presenters/desktop_session.h"
#include "win32/ui_queue.h"

namespace kvd::win32 {

class StartDialog;

class TrayWindow final : public SessionView {
  public:
    TrayWindow(InstanceLock& lock, const DesktopContext& context, TransferWindowMode mode);
    ~TrayWindow() override;

    // The whole run; returns the program's exit status.
    int Run();

  private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool AddIcon();
    void ShowIconMenu();
    // The window on top of the start dialog's stack; null without a start dialog.
    HWND TopWindow() const;

    // SessionView
    void ShowAlreadyRunning(const std::string& systemText, const std::string& line) override;
    void ShowSettingsProblem(const std::string& text, const std::string& detail) override;
    void ShowIcon(const std::string& exitText, const std::string& aboutText) override;
    void ShowAbout(const std::string& title, const std::string& text) override;
    void HideIcon() override;
    void RunStartDialog(TransferWindowMode mode) override;
    void PostToUi(std::function<void()> task) override;
    void RaiseWindows() override;
    void Quit() override;
    bool CanNotify() const override;
    void ShowNotification(const std::string& title, const std::string& text) override;
    void ShowMenuItems(const std::string& autoSaveText, bool autoSaveOn,
                       const std::string& convertText) override;
    void OpenFolder(const std::string& folder) override;
    std::vector<std::string> ChooseFiles(const std::string& catalogueFilter,
                                         const std::string& startFolder) override;
    void RunProgress(ProgressRun& run, std::function<void()> operation) override;
    bool ShowMessageOffering(const std::string& text, const std::string& detail,
                             const std::string& offer) override;
    // What the session's boxes and dialogs stand over: the start dialog, when it shows.
    HWND Owner() const;

    HWND window_ = nullptr;
    UiQueue queue_;
    NOTIFYICONDATAW icon_{};
    bool iconShown_ = false;
    std::wstring exitText_;
    std::wstring autoSaveText_;  // empty until the session gives the menu's other items
    std::wstring convertText_;
    std::wstring aboutText_;
    StartDialog* startDialog_ = nullptr;
    UINT taskbarCreated_ = 0;  // the shell restarted: the icon must be added again
    UINT secondStart_ = 0;     // another copy started
    DesktopSession session_;
};

}  // namespace kvd::win32
