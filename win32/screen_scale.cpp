/*
 * Turns the windows' 96-dpi designs into screen pixels. WindowDpi finds the density, and the
 * placing functions scale design rectangles with Scaled before moving controls and windows there.
 * UseMessageFont gives a dialog and all its controls a message font sized for that density. Its
 * fonts sit in one function-local map that every dialog shares, so it must be called from the UI
 * thread only.
 */
#include "win32/screen_scale.h"

#include <map>

namespace kvd::win32 {

UINT WindowDpi(HWND window) {
    // GetDpiForWindow knows each monitor's density (Windows 10 and later); older systems
    // have one for the whole desktop.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    // The lookup runs once, on the first call. When the function is absent the pointer stays null,
    // and every later call uses the desktop's density.
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        // A zero answer falls through to the desktop value instead of being returned.
        if (dpi != 0) return dpi;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // 96 is the design density, so if GetDeviceCaps fails the designs are left unscaled.
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

void PlaceControl(HWND dialog, int id, const layout::Rect& area, UINT dpi) {
    SetWindowPos(GetDlgItem(dialog, id), nullptr, Scaled(area.x, dpi), Scaled(area.y, dpi),
                 Scaled(area.width, dpi), Scaled(area.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
}

void SizeClientArea(HWND window, const layout::Size& client, UINT dpi) {
    // Worked: a 200×100 design at 144 dpi gives 300×150 client pixels. AdjustWindowRectEx then
    // adds the frame for the window's current styles, so any style change must come before this
    // call.
    RECT frame{0, 0, Scaled(client.width, dpi), Scaled(client.height, dpi)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreOn(HWND window, HWND owner) {
    RECT area{};
    if (owner != nullptr) {
        GetWindowRect(owner, &area);
    } else {
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT own{};
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // With an owner 800 wide at left 100 and a window 400 wide, the left is 100 + (800 - 400) / 2
    // = 300. A window wider than the area gets a smaller left and sticks out on both sides.
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kvd::win32

namespace kvd::win32 {
namespace {

BOOL CALLBACK SetControlFont(HWND child, LPARAM font) {
    SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
    // TRUE keeps the enumeration going over every child.
    return TRUE;
}

}  // namespace

void UseMessageFont(HWND dialog, UINT dpi) {
    // UI thread only: one font per density.
    static std::map<UINT, HFONT> fonts;
    // operator[] inserts a null handle for a density not seen yet, and the lines below fill it in.
    // If a step fails, the null stays, so the next call tries again.
    HFONT& font = fonts[dpi];
    if (font == nullptr) {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
        LOGFONTW face = metrics.lfMessageFont;
        // The height is rescaled from the desktop's density to the dialog's: -12 at 96 becomes -18
        // for a 144-dpi dialog.
        face.lfHeight =
            MulDiv(face.lfHeight, static_cast<int>(dpi), static_cast<int>(WindowDpi(nullptr)));
        font = CreateFontIndirectW(&face);
        if (font == nullptr) return;
    }
    SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    // WM_SETFONT on the dialog alone leaves its existing controls as they were, so each child is
    // sent the font too.
    EnumChildWindows(dialog, SetControlFont, reinterpret_cast<LPARAM>(font));
}

}  // namespace kvd::win32
