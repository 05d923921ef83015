/*
 * The Windows side of the start screen. It makes the dialog from its template in the context's
 * language, passes timers, commands and focus changes to the StartPresenter, and carries out the
 * presenter's requests through the StartView methods. It owns at most one TransferWindow at a
 * time: OpenTransferWindow makes it, and it is dropped when that window posts
 * kTransferEndedMessage back. The UiQueue is bound to the dialog in OnInit so that tasks posted
 * from other threads run on the UI thread. The dialog keeps its own record of the focused control
 * in focus_, so that where the presenter puts the keyboard survives activation changes.
 */
#include "win32/start_dialog.h"

#include "presenters/keyboard.h"
#include "presenters/window_layout.h"
#include "win32/custom_button.h"
#include "win32/dialog_templates.h"
#include "win32/message_loop.h"
#include "win32/resource_ids.h"
#include "win32/screen_scale.h"
#include "win32/wide_text.h"
#include "win32/window_paint.h"

namespace kvd::win32 {
namespace {

std::wstring Catalogue(MessageEntry entry, uint16_t language) {
    return Wide(MessageText(entry, language));
}

}  // namespace

StartDialog::StartDialog(const DesktopContext& context, TransferWindowMode buttonMode)
    : DialogWindow(WindowRole::Start), presenter_(*this, context, buttonMode) {}

StartDialog::~StartDialog() {
    // The transfer window goes first, while its owner still exists. The queue is then unbound
    // before the dialog's window is destroyed.
    transfer_.reset();
    queue_.SetWindow(nullptr);
    if (window_ != nullptr) DestroyWindow(window_);
    if (banner_ != nullptr) DeleteObject(banner_);
}

const char* StartDialog::StateName(StartState state) {
    switch (state) {
        case StartState::Searching:
            return "Searching";
        case StartState::Identifying:
            return "Identifying";
        case StartState::Ready:
            return "Ready";
        case StartState::Ended:
            return "Ended";
    }
    // The listed states all return above; only a value outside them reaches this empty name.
    return "";
}

bool StartDialog::Open() {
    if (CreateDialogInLanguage(IDD_START, presenter_.Context().language, nullptr,
                               &DialogWindow::Procedure, Parameter()) == nullptr)
        return false;
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
    // The presenter hears of the dialog only once it is on screen and in front.
    presenter_.OnShown();
    return true;
}

void StartDialog::OnInit() {
    queue_.SetWindow(window_);
    HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_PROGRAM));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    for (int id : {IDC_MODE_BUTTON, IDCANCEL}) AttachCustomButton(GetDlgItem(window_, id));
    // The one mode button opens what the presenter was made for, with that mode's text.
    const MessageEntry modeText = presenter_.ButtonMode() == ModeUpdate ? MsgUpdate : MsgGpsLogData;
    const uint16_t language = presenter_.Context().language;
    const TransferWindowMode mode = presenter_.ButtonMode();
    const std::wstring end = Wide(WithAccessKey(
        MessageText(MsgEnd, language), StartAccessKey(StartFocus::EndButton, mode), language));
    SetButtonTexts(GetDlgItem(window_, IDC_MODE_BUTTON),
                   Wide(WithAccessKey(MessageText(modeText, language),
                                      StartAccessKey(StartFocus::ModeButton, mode), language)),
                   Catalogue(MsgConnecting, language));
    SetButtonTexts(GetDlgItem(window_, IDCANCEL), end, end);
    banner_ = LoadBanner();
    // The density is read before the font and the layout, because both scale by it.
    dpi_ = WindowDpi(window_);
    UseMessageFont(window_, dpi_);
    LayOut(dpi_);
    // Without an owner, the dialog is centred on the desktop's work area.
    CentreOn(window_, nullptr);
}

void StartDialog::LayOut(UINT dpi) {
    SizeClientArea(window_, layout::start::kClient, dpi);
    PlaceControl(window_, IDC_MODE_BUTTON, layout::start::kModeButton, dpi);
    PlaceControl(window_, IDCANCEL, layout::start::kEndButton, dpi);
    PlaceControl(window_, IDC_STATUS, layout::start::kStatus, dpi);
}

INT_PTR StartDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (HandlePaintMessage(window_, message, wParam, lParam, banner_, dpi_, result)) return result;
    switch (message) {
        case kRunPostedMessage:
            queue_.RunPosted();
            return TRUE;
        case kTransferEndedMessage:
            OnTransferWindowEnded();
            return TRUE;
        case WM_TIMER:
            // Timer ids other than these two are still answered TRUE, but the presenter never sees
            // them.
            if (wParam == static_cast<WPARAM>(StartDialogTimer::Identify) ||
                wParam == static_cast<WPARAM>(StartDialogTimer::Check))
                presenter_.OnTimer(static_cast<StartDialogTimer>(wParam));
            return TRUE;
        case WM_COMMAND:
            // The mode button, also by Enter while it is enabled (DM_GETDEFID).
            if (LOWORD(wParam) == IDC_MODE_BUTTON) presenter_.OnModeButton();
            // End, Escape and the close box.
            if (LOWORD(wParam) == IDCANCEL) presenter_.OnEndCommand();
            return TRUE;
        case DM_GETDEFID:
            return AnswerDefaultButton(window_, IDC_MODE_BUTTON);
        case WM_SETFOCUS:
            // The dialog itself keeps the focus where the presenter put it; the system would
            // hand it on to the control it saw last, End.
            return focus_ == nullptr || focus_ == window_ ? TRUE : FALSE;
        case WM_ACTIVATE:
            // The dialog keeps its focus itself: the system's own keeping knows only the
            // controls, and would give End the focus back where the dialog itself had it.
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                if (focus == window_ || (focus != nullptr && IsChild(window_, focus)))
                    focus_ = focus;
            } else if (HIWORD(wParam) == 0) {
                ::SetFocus(focus_ != nullptr && IsWindowEnabled(focus_) ? focus_ : window_);
            }
            return TRUE;
        case WM_DPICHANGED: {
            // The new density is in the high word. Only the suggested position is used, because
            // SizeClientArea in LayOut sets the size from the design.
            dpi_ = HIWORD(wParam);
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            LayOut(dpi_);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

void StartDialog::OnTransferWindowEnded() {
    // A second ended message, or one after a failed open, finds no window and does nothing.
    if (!transfer_) return;
    transfer_.reset();
    // The start dialog is brought to the front before the presenter reacts to the close.
    SetForegroundWindow(window_);
    presenter_.OnTransferWindowClosed();
}

HWND StartDialog::FocusWindow(StartFocus control) const {
    switch (control) {
        case StartFocus::ModeButton:
            return GetDlgItem(window_, IDC_MODE_BUTTON);
        case StartFocus::EndButton:
            return GetDlgItem(window_, IDCANCEL);
        case StartFocus::Dialog:
            break;
    }
    return window_;
}

void StartDialog::FocusOn(StartFocus control) {
    HWND target = FocusWindow(control);
    // A disabled control cannot take the keyboard, so the focus falls back to the dialog itself.
    if (!IsWindowEnabled(target)) target = window_;
    focus_ = target;
    // Only while the dialog is the active window; otherwise when it becomes it again.
    if (GetActiveWindow() == window_) ::SetFocus(target);
    // The focus shows: the buttons draw it, and the access keys are underlined.
    SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
}

StartFocus StartDialog::FocusedControl() const {
    // While another window is active, GetFocus does not point into this dialog, so the remembered
    // focus_ answers instead.
    HWND focus = GetActiveWindow() == window_ ? GetFocus() : focus_;
    if (focus != nullptr && focus == GetDlgItem(window_, IDC_MODE_BUTTON))
        return StartFocus::ModeButton;
    if (focus != nullptr && focus == GetDlgItem(window_, IDCANCEL)) return StartFocus::EndButton;
    return StartFocus::Dialog;
}

void StartDialog::StartTimer(StartDialogTimer timer, int intervalMs) {
    // The enum value is the timer id, the same value Handle compares with WM_TIMER's wParam.
    SetTimer(window_, static_cast<UINT_PTR>(timer), static_cast<UINT>(intervalMs), nullptr);
}

void StartDialog::StopTimer(StartDialogTimer timer) {
    KillTimer(window_, static_cast<UINT_PTR>(timer));
}

void StartDialog::PostToUi(std::function<void()> task) { queue_.Post(std::move(task)); }

void StartDialog::ShowDeviceReady(bool ready) {
    EnableWindow(GetDlgItem(window_, IDC_MODE_BUTTON), ready ? TRUE : FALSE);
}

void StartDialog::ClearStatus() {
    SetDlgItemTextW(window_, IDC_STATUS, L"");
    InvalidateRect(window_, nullptr, TRUE);
}

void StartDialog::OpenTransferWindow(TransferWindowMode mode) {
    // The presenter also serves as the transfer window's ConnectionCheck.
    transfer_ = std::make_unique<TransferWindow>(window_, mode, presenter_.Context(),
                                                 presenter_.DevicePort(), &presenter_);
    // The presenter learns of the transfer presenter before Open, so it is ready when the posted
    // kTransferOpenedMessage arrives. A failed Open is undone by reporting the window closed.
    presenter_.OnTransferWindowOpened(transfer_->Presenter());
    if (!transfer_->Open()) {
        transfer_.reset();
        presenter_.OnTransferWindowClosed();
    }
}

void StartDialog::CloseTransferWindow() {
    // This only asks. The window ends at its next free moment and posts kTransferEndedMessage,
    // which reaches OnTransferWindowEnded.
    if (transfer_) transfer_->RequestEnd();
}

void StartDialog::EndDialog() {
    // The flag is set before the wake-up message is posted, so the loop already sees it when it
    // wakes.
    ended_ = true;
    // Wakes the loop that runs the dialog, so that it sees the end.
    PostMessageW(window_, WM_NULL, 0, 0);
}

}  // namespace kvd::win32
