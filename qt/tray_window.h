// The tray window: the Qt view of the DesktopSession. An invisible object that carries the
// program's icon in the notification area, offers the icon's menu (About, and the exit
// command), and runs the start dialog for the program's whole life.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include "presenters/desktop_session.h"
#include "qt/ui_poster.h"

namespace kvd {

class StartDialog;
class TransferPrompts;

class TrayWindow : public QObject, public SessionView {
    Q_OBJECT

  public:
    // `prompts` goes to the transfer windows (null: the real boxes and choosers); `mode` is
    // what the start dialog's button opens; `lock` is the single-instance rule.
    TrayWindow(InstanceLock& lock, const DesktopContext& context,
               TransferWindowMode mode = ModeGpsLog, TransferPrompts* prompts = nullptr);
    ~TrayWindow() override;

    // The whole run; returns the program's exit status.
    int Run() { return m_session.Run(); }
    // The exit command of the icon's menu.
    void ExitCommand() { m_session.ExitCommand(); }
    // A left click on the icon (for tests: the tray host's click arrives as activated()).
    void IconClicked() { OnIconActivated(QSystemTrayIcon::Trigger); }
    // The right button on the icon; returns whether the menu was shown.
    bool ShowIconMenu(const QPoint& at);

    DesktopSession& Session() { return m_session; }
    StartDialog* ShownStartDialog() const { return m_pStartDlg; }
    QSystemTrayIcon& Icon() { return m_icon; }
    QMenu& IconMenu() { return m_menu; }
    QAction* AutoSaveItem() const { return m_pAutoSaveItem; }
    QAction* ConvertItem() const { return m_pConvertItem; }

  signals:
    // The start dialog is about to run (for tests).
    void StartDialogOpened(kvd::StartDialog* dialog);

  private:
    void OnIconActivated(QSystemTrayIcon::ActivationReason reason);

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
    // The boxes and choosers the run uses: the ones handed in, or the real ones.
    TransferPrompts& Prompts();

    TransferPrompts* m_pPrompts;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    UiPoster m_poster{this};
    StartDialog* m_pStartDlg = nullptr;
    QAction* m_pAutoSaveItem = nullptr;
    QAction* m_pConvertItem = nullptr;
    DesktopSession m_session;
};

}  // namespace kvd
