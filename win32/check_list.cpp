/*
 * Wraps a Win32 report-view list so each row starts with a check box drawn from its own
 * three-picture state list: unticked, ticked, and a greyed one for rows the owner's MayTick
 * refuses. Attach sets the styles, builds the images and subclasses the list so that, after each
 * paint, a notice is drawn over an empty list. The owner forwards WM_NOTIFY to OnNotify, which
 * vetoes box changes on refused rows during LVN_ITEMCHANGING and reports ticks and selection on
 * LVN_ITEMCHANGED. While SetRows or SetTicks change rows, filling_ keeps those changes from
 * reaching the owner's callbacks. The free functions read a row's state straight from the window.
 */
#include "win32/check_list.h"

#include "presenters/window_layout.h"
#include "win32/screen_scale.h"

namespace kvd::win32 {
namespace {

// A check box picture on white, as the system draws one.
void DrawBox(HDC dc, int size, UINT state) {
    // The whole square is filled white first and the frame drawn one pixel in, leaving a white
    // margin around the box.
    RECT area{0, 0, size, size};
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT box{1, 1, size - 1, size - 1};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | state);
}

constexpr UINT_PTR kSubclassId = 1;

UINT StateImageIndex(HWND list, int row) {
    // The state image index lives in bits 12 to 15 of the item state; 0 means no box, and 1 to 3
    // pick the first to third picture of the state list.
    return ListView_GetItemState(list, row, LVIS_STATEIMAGEMASK) >> 12;
}

}  // namespace

RECT RowCheckBoxRect(HWND list, int row) {
    // The state picture sits right before the item's icon.
    int width = 16;
    int height = 16;
    if (HIMAGELIST boxes = ListView_GetImageList(list, LVSIL_STATE))
        ImageList_GetIconSize(boxes, &width, &height);
    RECT icon{};
    ListView_GetItemRect(list, row, &icon, LVIR_ICON);
    // With icon.left at 20 and 16-pixel boxes the box spans x 4 to 20 in client coordinates; the
    // two corners are then mapped to screen coordinates.
    RECT box{icon.left - width, icon.top, icon.left, icon.bottom};
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&box), 2);
    return box;
}

bool IsRowTicked(HWND list, int row) { return StateImageIndex(list, row) == 2; }

bool IsRowRefused(HWND list, int row) { return StateImageIndex(list, row) == 3; }

CheckList::~CheckList() {
    // Destroys the two image lists MakeImages created.
    if (rowHeight_ != nullptr) ImageList_Destroy(rowHeight_);
    if (boxes_ != nullptr) ImageList_Destroy(boxes_);
}

void CheckList::Attach(HWND list, UINT dpi, MayTick mayTick, Ticked ticked) {
    list_ = list;
    mayTick_ = std::move(mayTick);
    ticked_ = std::move(ticked);
    // LVS_EX_CHECKBOXES is set before MakeImages, so the state list the style gives the list is
    // then replaced by this class's own three boxes.
    ListView_SetExtendedListViewStyle(
        list_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    MakeImages(dpi);
    // The object's address is handed to the subclass and used on every message until WM_NCDESTROY
    // removes it, which is why copying is deleted.
    SetWindowSubclass(list_, &CheckList::ListProcedure, kSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
}

void CheckList::SetNotice(const std::wstring& text) {
    notice_ = text;
    InvalidateRect(list_, nullptr, TRUE);
}

void CheckList::DrawNotice() const {
    // The notice shows only while the list has no rows, so rows always paint over nothing extra.
    if (notice_.empty() || RowCount() > 0) return;
    RECT area{};
    GetClientRect(list_, &area);
    RECT heading{};
    if (HWND header = ListView_GetHeader(list_);
        header != nullptr && GetWindowRect(header, &heading))
        area.top += heading.bottom - heading.top;
    InflateRect(&area, -8, -8);
    HDC dc = GetDC(list_);
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list_, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextW(dc, notice_.c_str(), static_cast<int>(notice_.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    // The previous font is put back before the device context is released.
    SelectObject(dc, font);
    ReleaseDC(list_, dc);
}

LRESULT CALLBACK CheckList::ListProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR self) {
    switch (message) {
        case WM_PAINT: {
            // The list paints itself, then the notice goes over its empty area.
            const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
            reinterpret_cast<const CheckList*>(self)->DrawNotice();
            return result;
        }
        case WM_SIZE:
            // Centred anew in the list's new size.
            if (!reinterpret_cast<const CheckList*>(self)->notice_.empty())
                InvalidateRect(list, nullptr, TRUE);
            break;
        case WM_NCDESTROY:
            // The subclass is removed here, and the message still goes on to DefSubclassProc
            // below.
            RemoveWindowSubclass(list, &CheckList::ListProcedure, kSubclassId);
            break;
        default:
            break;
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

void CheckList::MakeImages(UINT dpi) {
    // The rows' height comes from the small images.
    rowHeight_ = ImageList_Create(1, Scaled(layout::transfer::kRowHeight, dpi), ILC_COLOR24, 1, 0);
    ListView_SetImageList(list_, rowHeight_, LVSIL_SMALL);

    // Our own boxes, with a third, greyed one for the rows that may not be ticked.
    const int boxWidth = Scaled(16, dpi);
    boxes_ = ImageList_Create(boxWidth, boxWidth, ILC_COLOR24, 3, 0);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The order 0, checked, inactive makes the pictures state indices 1, 2 and 3, which must match
    // kUnticked, kTicked and kRefused.
    for (UINT state : {0u, static_cast<UINT>(DFCS_CHECKED), static_cast<UINT>(DFCS_INACTIVE)}) {
        HBITMAP picture = CreateCompatibleBitmap(screen, boxWidth, boxWidth);
        HGDIOBJ previous = SelectObject(dc, picture);
        DrawBox(dc, boxWidth, state);
        // The bitmap is deselected before ImageList_Add copies it, after which it can be deleted.
        SelectObject(dc, previous);
        ImageList_Add(boxes_, picture, nullptr);
        DeleteObject(picture);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ListView_SetImageList(list_, boxes_, LVSIL_STATE);
}

void CheckList::SetHeadings(const std::vector<std::wstring>& headings, const int* widths,
                            UINT dpi) {
    // Deletes column 0 until none is left; `widths` must then hold at least one width for each
    // heading.
    while (ListView_DeleteColumn(list_, 0)) {
    }
    for (size_t column = 0; column < headings.size(); ++column) {
        LVCOLUMNW entry{};
        entry.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        entry.fmt = LVCFMT_LEFT;
        entry.cx = Scaled(widths[column], dpi);
        entry.pszText = const_cast<wchar_t*>(headings[column].c_str());
        ListView_InsertColumn(list_, static_cast<int>(column), &entry);
    }
}

void CheckList::SetRows(const std::vector<std::wstring>& names) {
    filling_ = true;
    ListView_DeleteAllItems(list_);
    for (size_t row = 0; row < names.size(); ++row) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(row);
        // Column 0 holds only the box, with empty text; the name goes into column 1.
        item.pszText = const_cast<wchar_t*>(L"");
        ListView_InsertItem(list_, &item);
        SetCell(static_cast<int>(row), 1, names[row]);
        SetStateImage(static_cast<int>(row),
                      mayTick_ && !mayTick_(static_cast<int>(row)) ? kRefused : kUnticked);
    }
    filling_ = false;
}

void CheckList::SetCell(int row, int column, const std::wstring& text) {
    ListView_SetItemText(list_, row, column, const_cast<wchar_t*>(text.c_str()));
}

void CheckList::SetTicks(const std::vector<bool>& ticks) {
    filling_ = true;
    // Only rows present both in `ticks` and in the list are set; refused rows are skipped so their
    // greyed box stays.
    for (size_t row = 0; row < ticks.size() && static_cast<int>(row) < RowCount(); ++row) {
        if (StateImageOf(static_cast<int>(row)) == kRefused) continue;
        SetStateImage(static_cast<int>(row), ticks[row] ? kTicked : kUnticked);
    }
    filling_ = false;
}

void CheckList::SetSortMark(int column, bool ascending) {
    HWND header = ListView_GetHeader(list_);
    const int columns = Header_GetItemCount(header);
    for (int k = 0; k < columns; ++k) {
        HDITEMW item{};
        item.mask = HDI_FORMAT;
        Header_GetItem(header, k, &item);
        item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
        // A column of -1 matches no heading, so every sort arrow is cleared.
        if (k == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
        Header_SetItem(header, k, &item);
    }
}

int CheckList::RowCount() const { return ListView_GetItemCount(list_); }

void CheckList::SetStateImage(int row, StateImage image) {
    ListView_SetItemState(list_, row, INDEXTOSTATEIMAGEMASK(image), LVIS_STATEIMAGEMASK);
}

CheckList::StateImage CheckList::StateImageOf(int row) const {
    return static_cast<StateImage>(StateImageIndex(list_, row));
}

bool CheckList::OnNotify(const NMHDR& header, LRESULT& result) {
    if (header.hwndFrom != list_) return false;
    // For LVN_ITEMCHANGING, a result of TRUE vetoes the change and 0 lets it happen.
    result = 0;
    if (header.code == LVN_COLUMNCLICK) {
        if (headingClicked_) headingClicked_(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return true;
    }
    if (header.code != LVN_ITEMCHANGING && header.code != LVN_ITEMCHANGED) return true;
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    const bool selectionChanged = header.code == LVN_ITEMCHANGED &&
                                  (change.uChanged & LVIF_STATE) != 0 &&
                                  ((change.uNewState ^ change.uOldState) & LVIS_SELECTED) != 0;
    if (selectionChanged && !filling_ && selected_)
        selected_(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
    const bool boxChanged = (change.uChanged & LVIF_STATE) != 0 &&
                            ((change.uNewState ^ change.uOldState) & LVIS_STATEIMAGEMASK) != 0;
    // An iItem below 0 stands for a change to every item, which is not passed on.
    if (!boxChanged || filling_ || change.iItem < 0) return true;
    const UINT newImage = (change.uNewState & LVIS_STATEIMAGEMASK) >> 12;
    if (header.code == LVN_ITEMCHANGING) {
        // The list itself only ever toggles between the two boxes; a refused row keeps its
        // greyed box, and no row loses its box.
        const bool refused = !mayTick_ || !mayTick_(change.iItem);
        // A change to no box (index 0) or to the greyed box is vetoed as well, so the user can
        // only move a permitted row between unticked and ticked.
        result = (refused || (newImage != kUnticked && newImage != kTicked)) ? TRUE : FALSE;
        return true;
    }
    // The tick is reported only once the change has happened, on LVN_ITEMCHANGED.
    if (ticked_) ticked_(change.iItem, newImage == kTicked);
    return true;
}

}  // namespace kvd::win32
