// A report-style list whose every row carries a real check box over its first column.
// Rows the owner marks invalid get a disabled box that neither a click nor select-all ticks.
#pragma once

#include <QCheckBox>
#include <QStringList>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <vector>

#include "presenters/window_layout.h"

namespace kvd {

class CheckList : public QTreeWidget {
    Q_OBJECT

  public:
    static constexpr int kRowHeight = layout::transfer::kRowHeight;
    // Tick, name, size, the narrow "new" mark, then the trip's start, duration and distance.
    static constexpr std::size_t kColumns = layout::transfer::kColumnCount;
    static constexpr std::array<int, kColumns> kColumnWidths = [] {
        std::array<int, kColumns> widths{};
        for (std::size_t k = 0; k < kColumns; ++k) widths[k] = layout::transfer::kColumnWidths[k];
        return widths;
    }();
    // Where a row's box lies in column 0.
    static constexpr int kCheckBoxLeft = 20;
    static constexpr int kCheckBoxWidth = 18;

    // Asked for each row as its box is made; true disables the box.
    using RowInvalidHook = std::function<bool(int row)>;
    // Called after the user toggled the box of a row.
    using CheckChangedHook = std::function<void(int row)>;
    // A click on a column's heading; the row the user selected (-1: none).
    using HeadingHook = std::function<void(int column)>;
    using SelectedHook = std::function<void(int row)>;

    explicit CheckList(QWidget* parent = nullptr);

    void Setup(const QStringList& headings, const QStringList& names, RowInvalidHook isRowInvalid,
               CheckChangedHook onCheckChanged);
    // One heading per column, up to kColumnWidths.size().
    void SetHeadings(const QStringList& headings);
    // The columns' widths, as the list's width grows.
    void SetColumnWidths(const std::array<int, kColumns>& widths);
    // Heading clicks and selections go to these; neither fires while rows are rebuilt.
    void SetHeadingHook(HeadingHook hook) { m_pfnOnHeading = std::move(hook); }
    void SetSelectedHook(SelectedHook hook) { m_pfnOnSelected = std::move(hook); }
    // The heading's arrow: the column sorted by and which way; none before the first sort.
    void SetSortMark(int column, bool ascending);
    // The row selected, or -1.
    int SelectedRow() const;
    // Rebuilds every row and its box.
    void FillRows(const QStringList& names);
    // Removes every row and its box.
    void RemoveRows();
    // Sets every enabled box; disabled ones are left alone. 1 when `checked` and at least one
    // box is enabled, else 0.
    int SetAllChecks(bool checked);

    int RowCount() const { return static_cast<int>(m_pCheckBoxes.size()); }
    QCheckBox* CheckBox(int row) const;
    bool IsChecked(int row) const;
    // Rows whose box is ticked, in ascending order.
    std::vector<int> CheckedRows() const;
    void SetCellText(int row, int column, const QString& text);
    QString CellText(int row, int column) const;
    // A sentence shown in the middle of the list while it has no rows; empty: none.
    void SetNotice(const QString& text);
    QString Notice() const { return m_notice; }

  protected:
    // The wheel does not scroll the list.
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<QCheckBox*> m_pCheckBoxes;
    RowInvalidHook m_pfnIsRowInvalid;
    CheckChangedHook m_pfnOnCheckChanged;
    QString m_notice;
    HeadingHook m_pfnOnHeading;
    SelectedHook m_pfnOnSelected;
    bool m_bFilling = false;
    int m_sortColumn = -1;
    bool m_bAscending = true;
};

}  // namespace kvd
