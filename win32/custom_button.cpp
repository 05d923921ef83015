/*
 * Turns a dialog button into a flat owner-drawn one whose state (its two texts and a hover flag)
 * lives on the heap and is reachable two ways: as a window property for the free functions, and as
 * subclass data for ButtonProcedure. AttachCustomButton creates the state. The subclass procedure
 * tracks hover, keeps the window text in step with the enabled flag, and frees the state at
 * WM_NCDESTROY. DrawCustomButton, fed from the owner's WM_DRAWITEM, paints from that state.
 * Functions that find no state return false or empty, so they can be called on any button.
 */
#include "win32/custom_button.h"

#include <commctrl.h>

#include "presenters/button_look.h"
#include "win32/wide_text.h"

namespace kvd::win32 {
namespace {

// Pairs with ButtonProcedure to name this subclass in both SetWindowSubclass and
// RemoveWindowSubclass.
constexpr UINT_PTR kButtonSubclassId = 1;
const wchar_t kStateProperty[] = L"KVD2730.ButtonState";

// Index 0 of texts is shown while enabled and index 1 while disabled; hover becomes true only on
// WM_MOUSEHOVER and false on WM_MOUSELEAVE.
struct ButtonState {
    std::wstring texts[2];  // enabled, disabled
    bool hover = false;
};

// Null for a window that was never attached or has reached WM_NCDESTROY, since the property is
// removed there; every caller treats null as "not a flat button".
ButtonState* StateOf(HWND button) {
    return static_cast<ButtonState*>(GetPropW(button, kStateProperty));
}

COLORREF Rgb(Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

// UpdateWindow paints at once instead of waiting for the queue; the erase request is harmless
// because WM_ERASEBKGND is swallowed below.
void Redraw(HWND button) {
    InvalidateRect(button, nullptr, TRUE);
    UpdateWindow(button);
}

// The window text follows the text shown, so that screen readers say what is drawn.
void ShowCurrentText(HWND button, const ButtonState& state) {
    SetWindowTextW(button, state.texts[IsWindowEnabled(button) ? 0 : 1].c_str());
}

LRESULT CALLBACK ButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR data) {
    auto* state = reinterpret_cast<ButtonState*>(data);
    switch (message) {
        case WM_MOUSEMOVE:
            // While highlighted no new request is made; the leave tracking from the earlier
            // request still ends the highlight.
            if (!state->hover) {
                // Any movement restarts the wait: the highlight needs the pointer to rest.
                TRACKMOUSEEVENT track{sizeof track, TME_HOVER | TME_LEAVE, button,
                                      kButtonHoverDelayMs};
                TrackMouseEvent(&track);
            }
            break;
        case WM_MOUSEHOVER:
            state->hover = true;
            Redraw(button);
            return 0;
        case WM_MOUSELEAVE:
            state->hover = false;
            Redraw(button);
            return 0;
        // Breaks rather than returns, so the default enable handling still runs after the text is
        // swapped.
        case WM_ENABLE:
            ShowCurrentText(button, *state);
            break;
        case WM_ERASEBKGND:
            return 1;  // the fill covers everything
        // The property goes before the delete so StateOf can never hand out the freed pointer; the
        // message still falls through to DefSubclassProc.
        case WM_NCDESTROY:
            RemoveWindowSubclass(button, ButtonProcedure, kButtonSubclassId);
            RemovePropW(button, kStateProperty);
            delete state;
            break;
        default:
            break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

}  // namespace

// Both texts start equal, so disabling changes nothing shown until SetButtonTexts is called; the
// window owns the state from here on.
void AttachCustomButton(HWND button) {
    auto* state = new ButtonState;
    const std::wstring text = WindowText(button);
    state->texts[0] = state->texts[1] = text;
    SetPropW(button, kStateProperty, state);
    SetWindowSubclass(button, ButtonProcedure, kButtonSubclassId,
                      reinterpret_cast<DWORD_PTR>(state));
}

// No effect on a button without state; otherwise the window text follows the current enabled flag
// and the button repaints.
void SetButtonTexts(HWND button, const std::wstring& enabledText,
                    const std::wstring& disabledText) {
    ButtonState* state = StateOf(button);
    if (state == nullptr) return;
    state->texts[0] = enabledText;
    state->texts[1] = disabledText;
    ShowCurrentText(button, *state);
    Redraw(button);
}

std::wstring ButtonShownText(HWND button) {
    const ButtonState* state = StateOf(button);
    if (state == nullptr) return {};
    return state->texts[IsWindowEnabled(button) ? 0 : 1];
}

// False tells the owner to leave the message to default handling. The order is fill, then the
// pressed edge, then the text; the brush and pen live for one paint only.
bool DrawCustomButton(const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_BUTTON) return false;
    const ButtonState* state = StateOf(item.hwndItem);
    if (state == nullptr) return false;
    const ButtonLook look =
        LookOf((item.itemState & ODS_DISABLED) == 0, (item.itemState & ODS_SELECTED) != 0,
               state->hover, (item.itemState & ODS_FOCUS) != 0);
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    HBRUSH fill = CreateSolidBrush(Rgb(ButtonFillColour(look)));
    FillRect(dc, &area, fill);
    DeleteObject(fill);
    if (look == ButtonLook::Pressed) {
        // A sunken edge: dark on the top and left only; the other edges keep the fill.
        HPEN pen = CreatePen(PS_SOLID, 1, Rgb(kPressedEdgeColour));
        HGDIOBJ previous = SelectObject(dc, pen);
        // Starts on the last row inside the rect (bottom - 1); LineTo leaves out its end point, so
        // the top line ends on the last column inside.
        MoveToEx(dc, area.left, area.bottom - 1, nullptr);
        LineTo(dc, area.left, area.top);
        LineTo(dc, area.right, area.top);
        SelectObject(dc, previous);
        DeleteObject(pen);
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, Rgb(ButtonTextColour(look)));
    // The text follows the drawn look (ODS_DISABLED), which matches ButtonShownText's choice by
    // IsWindowEnabled.
    const std::wstring& text = state->texts[look == ButtonLook::Disabled ? 1 : 0];
    // The access key is underlined once the user works with the keyboard.
    const UINT prefix = (item.itemState & ODS_NOACCEL) != 0 ? DT_HIDEPREFIX : 0;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
    return true;
}

// Only a focused direct child of `dialog` that has button state counts; with the focus in an edit,
// the answer is `defaultId`.
int DefaultButtonId(HWND dialog, int defaultId) {
    HWND focus = GetFocus();
    if (focus != nullptr && GetParent(focus) == dialog && StateOf(focus) != nullptr)
        return GetDlgCtrlID(focus);
    return defaultId;
}

bool AnswerDefaultButton(HWND dialog, int defaultId) {
    const int id = DefaultButtonId(dialog, defaultId);
    // The answer goes in DWLP_MSGRESULT with the id in the low word and DC_HASDEFID in the high
    // word; returning true makes the dialog manager read it.
    SetWindowLongPtrW(dialog, DWLP_MSGRESULT, MAKELONG(id, DC_HASDEFID));
    return true;
}

}  // namespace kvd::win32
