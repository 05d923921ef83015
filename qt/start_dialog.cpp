/*
 * Implements the start dialog's window and the StartView calls its presenter drives it through.
 * The constructor builds the controls and ties each of the two QTimers to the presenter's OnTimer,
 * naming which timer fired. The presenter then starts and stops those timers, enables the mode
 * button and moves focus. It also opens and closes the transfer window, which is opened with
 * open() rather than exec(), so this dialog's event loop and timers keep running; its finished
 * signal clears the pointer and tells the presenter. End, Escape and the close box all reach the
 * presenter through reject(), and the dialog only ends when the presenter calls EndDialog.
 */
#include "qt/start_dialog.h"

#include <QLabel>
#include <QPainter>

#include "presenters/keyboard.h"
#include "qt/artwork.h"
#include "qt/catalogue_text.h"
#include "qt/controls.h"
#include "qt/progress_dialog.h"

namespace kvd {

StartDialog::StartDialog(QWidget* parent, TransferPrompts* prompts, const DesktopContext& context,
                         TransferWindowMode buttonMode, DeviceSearch::Finder finder)
    : QDialog(parent),
      m_pPrompts(prompts),
      m_presenter(*this, context, buttonMode, std::move(finder)) {
    // Modal only over its own windows: the tray icon, an application window too, must take
    // its right click while the dialog runs.
    setWindowModality(Qt::WindowModal);
    setWindowIcon(ProgramIcon());
    setWindowTitle(QStringLiteral("RW-T356 GPS Log"));
    m_bmpBanner = Banner();
    setFixedSize(kSize);
    // Must follow the presenter's construction in the initialiser list: the button texts come from
    // its mode and language.
    CreateControls();
    // Both timeouts go to the same presenter method; the enum argument is the only way it tells
    // the identify and check timers apart.
    connect(&m_timerIdentify, &QTimer::timeout, this,
            [this] { m_presenter.OnTimer(StartDialogTimer::Identify); });
    connect(&m_timerCheck, &QTimer::timeout, this,
            [this] { m_presenter.OnTimer(StartDialogTimer::Check); });
}

StartDialog::~StartDialog() {
    delete m_pTransferDlg;  // only when the dialog is destroyed with the window still open
}

void StartDialog::CreateControls() {
    QFont dialogFont = font();
    dialogFont.setPointSize(9);
    setFont(dialogFont);

    // The one mode button opens what the presenter was made for, with that mode's text.
    const MessageEntry modeText =
        m_presenter.ButtonMode() == ModeUpdate ? MsgUpdate : MsgGpsLogData;
    // The button takes two texts: the mode's text with its access-key marker added by
    // WithAccessKey, and the catalogue's connecting text.
    m_btnGps = new CustomButton(this);
    m_btnGps->setGeometry(ToQRect(layout::start::kModeButton));
    const uint16_t language = m_presenter.Context().language;
    const TransferWindowMode mode = m_presenter.ButtonMode();
    m_btnGps->SetTexts(QString::fromStdString(
                           WithAccessKey(MessageText(modeText, language),
                                         StartAccessKey(StartFocus::ModeButton, mode), language)),
                       CatalogueText(MsgConnecting, language));
    // Enter presses it while it is enabled.
    m_btnGps->setDefault(true);
    m_btnEnd = new CustomButton(this);
    m_btnEnd->setGeometry(ToQRect(layout::start::kEndButton));
    const QString end = QString::fromStdString(WithAccessKey(
        MessageText(MsgEnd, language), StartAccessKey(StartFocus::EndButton, mode), language));
    m_btnEnd->SetTexts(end, end);
    m_labelStatus = new QLabel(this);
    m_labelStatus->setGeometry(ToQRect(layout::start::kStatus));
    // Lets the white background and banner painted by paintEvent show behind the status text.
    m_labelStatus->setAttribute(Qt::WA_TranslucentBackground);
    m_labelStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_labelStatus->setWordWrap(true);

    // Starts disabled and is enabled only through ShowDeviceReady(true), so the default-button
    // Enter does nothing until then.
    m_btnGps->setEnabled(false);

    connect(m_btnGps, &QPushButton::clicked, this, [this] { m_presenter.OnModeButton(); });
    // Goes to the overridden reject(), so the End button takes the same path to the presenter as
    // Escape and the close box.
    connect(m_btnEnd, &QPushButton::clicked, this, &StartDialog::reject);
}

void StartDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Called after the base handling, so the presenter starts its work once the window is shown.
    m_presenter.OnShown();
}

void StartDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 600, 400), Qt::white);
    painter.drawPixmap(QPoint(0, 0), m_bmpBanner, QRect(0, 0, 600, 100));
}

// Does not close the dialog; the presenter decides, and EndDialog then calls QDialog::done
// directly, bypassing this override.
void StartDialog::reject() { m_presenter.OnEndCommand(); }

// Any value other than Identify selects the check timer; start() on a running QTimer restarts it
// with the new interval.
void StartDialog::StartTimer(StartDialogTimer timer, int intervalMs) {
    (timer == StartDialogTimer::Identify ? m_timerIdentify : m_timerCheck).start(intervalMs);
}

void StartDialog::StopTimer(StartDialogTimer timer) {
    (timer == StartDialogTimer::Identify ? m_timerIdentify : m_timerCheck).stop();
}

void StartDialog::PostToUi(std::function<void()> task) { m_poster.Post(std::move(task)); }

void StartDialog::ShowDeviceReady(bool ready) { m_btnGps->setEnabled(ready); }

void StartDialog::FocusOn(StartFocus control) {
    switch (control) {
        case StartFocus::ModeButton:
            // A disabled mode button cannot take focus, so focus falls through to the dialog
            // itself.
            if (m_btnGps->isEnabled()) {
                m_btnGps->setFocus(Qt::OtherFocusReason);
                return;
            }
            break;
        case StartFocus::EndButton:
            m_btnEnd->setFocus(Qt::OtherFocusReason);
            return;
        case StartFocus::Dialog:
            break;
    }
    // The dialog itself: Tab and Escape work, Space presses nothing.
    setFocus(Qt::OtherFocusReason);
}

StartFocus StartDialog::FocusedControl() const {
    // Any other focus, including none or the status label, is reported as the dialog.
    const QWidget* focus = focusWidget();
    if (focus == m_btnGps) return StartFocus::ModeButton;
    if (focus == m_btnEnd) return StartFocus::EndButton;
    return StartFocus::Dialog;
}

void StartDialog::ClearStatus() {
    m_labelStatus->clear();
    // Schedules a repaint so the cleared area shows the background again.
    update();
}

void StartDialog::OpenTransferWindow(TransferWindowMode mode) {
    // The presenter serves as the window's connection check, and a null m_pPrompts makes the
    // window fall back to its own desktop boxes and choosers.
    m_pTransferDlg = new TransferWindow(this, mode, m_presenter.Context(), m_presenter.DevicePort(),
                                        &m_presenter, &ProgressDialog::RunModal, m_pPrompts);
    m_presenter.OnTransferWindowOpened(m_pTransferDlg->Presenter());
    connect(m_pTransferDlg, &QDialog::finished, this, &StartDialog::OnTransferWindowFinished);
    // Emitted before open() so listeners can reach the window before it shows.
    emit TransferWindowOpened(m_pTransferDlg);
    // Modal over this dialog, without a nested event loop: the dialog goes on checking the
    // device meanwhile, and the rest happens when the window has finished.
    m_pTransferDlg->open();
}

void StartDialog::OnTransferWindowFinished() {
    TransferWindow* window = m_pTransferDlg;
    if (window == nullptr) return;  // its end was reported already
    m_pTransferDlg = nullptr;
    // deleteLater rather than delete: finished is emitted from inside the window's own done()
    // call.
    window->deleteLater();
    // Called after the pointer is cleared, so ShownTransferWindow already reports null to the
    // presenter.
    m_presenter.OnTransferWindowClosed();
}

void StartDialog::CloseTransferWindow() {
    // reject() runs the window's done(), which emits finished and so reaches
    // OnTransferWindowFinished.
    if (m_pTransferDlg != nullptr) m_pTransferDlg->reject();
}

// Calls the base done() directly, since reject() is overridden to ask the presenter.
void StartDialog::EndDialog() { QDialog::done(QDialog::Rejected); }

void StartDialog::OnStateChanged(StartState state) { emit StateChanged(state); }

}  // namespace kvd
