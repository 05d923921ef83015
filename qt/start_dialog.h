// The start dialog: the Qt view of a StartPresenter, the small window the user sees for the
// program's whole life. It draws the banner and the mode button, runs the presenter's two
// timers, and opens the transfer window when the presenter asks.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include "presenters/start_presenter.h"
#include "qt/layout_rect.h"
#include "qt/transfer_window.h"
#include "qt/ui_poster.h"

class QLabel;

namespace kvd {

class CustomButton;
class TransferPrompts;

class StartDialog : public QDialog, public StartView {
    Q_OBJECT

  public:
    static constexpr QSize kSize = ToQSize(layout::start::kClient);
    using State = StartState;

    // `buttonMode`: what the mode button opens; `prompts` goes to the transfer windows it
    // opens (null: the real boxes and choosers); `finder`: the presenter's search pass.
    explicit StartDialog(QWidget* parent = nullptr, TransferPrompts* prompts = nullptr,
                         const DesktopContext& context = DesktopContext::OfThisProcess(),
                         TransferWindowMode buttonMode = ModeGpsLog,
                         DeviceSearch::Finder finder = {});
    ~StartDialog() override;

    StartPresenter& Presenter() { return m_presenter; }
    State CurrentState() const { return m_presenter.State(); }
    bool IsSearching() const { return m_presenter.IsSearching(); }
    bool IsChecking() const { return m_presenter.IsChecking(); }
    TransferWindow* ShownTransferWindow() const { return m_pTransferDlg; }

    // The controls, for tests and screenshots.
    CustomButton* GpsButton() const { return m_btnGps; }
    CustomButton* EndButton() const { return m_btnEnd; }
    QLabel* StatusLine() const { return m_labelStatus; }

  signals:
    void StateChanged(kvd::StartState state);
    // A transfer window was opened (and is about to be shown).
    void TransferWindowOpened(kvd::TransferWindow* window);

  public slots:
    // End, Escape and the close box: the presenter decides when the dialog ends.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void CreateControls();
    void OnTransferWindowFinished();

    // StartView
    void StartTimer(StartDialogTimer timer, int intervalMs) override;
    void StopTimer(StartDialogTimer timer) override;
    void PostToUi(std::function<void()> task) override;
    void ShowDeviceReady(bool ready) override;
    void FocusOn(StartFocus control) override;
    StartFocus FocusedControl() const override;
    void ClearStatus() override;
    void OpenTransferWindow(TransferWindowMode mode) override;
    void CloseTransferWindow() override;
    void EndDialog() override;
    void OnStateChanged(StartState state) override;

    TransferPrompts* m_pPrompts;
    QPixmap m_bmpBanner;
    QTimer m_timerIdentify;  // timer 1
    QTimer m_timerCheck;     // timer 2
    UiPoster m_poster{this};
    TransferWindow* m_pTransferDlg = nullptr;
    CustomButton* m_btnGps = nullptr;  // 1015
    CustomButton* m_btnEnd = nullptr;  // 2
    QLabel* m_labelStatus = nullptr;   // 1024
    // Last: its search and exchange threads post to the members above until it is gone.
    StartPresenter m_presenter;
};

}  // namespace kvd
