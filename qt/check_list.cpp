/*
 * Builds a tree widget in which each row carries a real check box, set in a white cell over column
 * 0, and keeps those boxes in a vector indexed by row. RowCount, CheckBox, IsChecked and
 * CheckedRows read that vector, not the items. Setup stores the owner's hooks before FillRows,
 * which asks the invalid-row hook for each new box and wires each box's click to the check-changed
 * hook. While rows are cleared or rebuilt, m_bFilling mutes the selection hook, and the header's
 * arrow follows SetSortMark rather than Qt's own toggle.
 */
#include "qt/check_list.h"

#include <QHeaderView>
#include <QPainter>
#include <QPalette>
#include <QWheelEvent>
#include <algorithm>

namespace kvd {
namespace {

// The cell under a row's box: white, so the box reads on any list colour.
QWidget* MakeCheckCell(QWidget* parent, QCheckBox*& box) {
    auto* cell = new QWidget(parent);
    cell->setAutoFillBackground(true);
    QPalette palette = cell->palette();
    palette.setColor(QPalette::Window, Qt::white);
    cell->setPalette(palette);
    box = new QCheckBox(cell);
    // The box is inset one pixel at the top and bottom so it fits inside a row of kRowHeight.
    box->setGeometry(CheckList::kCheckBoxLeft, 1, CheckList::kCheckBoxWidth,
                     CheckList::kRowHeight - 2);
    return cell;
}

}  // namespace

CheckList::CheckList(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    header()->setSectionsClickable(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The owner's hook runs first, so a SetSortMark it makes has already updated m_sortColumn
        // before the arrow is restored below.
        if (m_pfnOnHeading) m_pfnOnHeading(column);
        // The header turns its arrow on a click by itself; the owner's mark is the one shown.
        if (m_sortColumn >= 0) {
            header()->setSortIndicator(m_sortColumn,
                                       m_bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        } else {
            header()->setSortIndicatorShown(false);
        }
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selection changes caused by clear() or by rebuilding rows are dropped while m_bFilling
        // is set.
        if (!m_bFilling && m_pfnOnSelected) m_pfnOnSelected(SelectedRow());
    });
}

void CheckList::SetSortMark(int column, bool ascending) {
    m_sortColumn = column;
    m_bAscending = ascending;
    header()->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

int CheckList::SelectedRow() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    // Single selection leaves at most one item, and its top-level index is the row number the box
    // vector uses.
    return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

void CheckList::Setup(const QStringList& headings, const QStringList& names,
                      RowInvalidHook isRowInvalid, CheckChangedHook onCheckChanged) {
    // The hooks are stored before FillRows, which consults the invalid-row hook for every row it
    // makes.
    m_pfnIsRowInvalid = std::move(isRowInvalid);
    m_pfnOnCheckChanged = std::move(onCheckChanged);
    SetHeadings(headings);
    FillRows(names);
}

void CheckList::SetHeadings(const QStringList& headings) {
    // Headings beyond the known widths are dropped: if kColumnWidths held 7 widths, 9 headings
    // would make 7 columns.
    const int columns = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(headings.size()), kColumnWidths.size()));
    // An empty heading list leaves the current columns as they are.
    if (columns == 0) return;
    setColumnCount(columns);
    setHeaderLabels(headings.first(columns));
    for (int column = 0; column < columns; ++column)
        setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
}

void CheckList::SetColumnWidths(const std::array<int, kColumns>& widths) {
    for (int column = 0; column < columnCount() && column < static_cast<int>(widths.size());
         ++column)
        setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

void CheckList::RemoveRows() {
    m_bFilling = true;
    clear();  // also destroys the item widgets, and with them the boxes
    m_bFilling = false;
    // Emptying the vector after clear() keeps RowCount at zero and leaves no pointer to a deleted
    // box.
    m_pCheckBoxes.clear();
}

void CheckList::FillRows(const QStringList& names) {
    RemoveRows();
    // RemoveRows has reset m_bFilling to false, so it is raised again for the build.
    m_bFilling = true;
    m_pCheckBoxes.reserve(static_cast<std::size_t>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        // Column 0 gets empty text because the box cell covers it; the name goes into column 1.
        auto* item = new QTreeWidgetItem(this, {QString(), names[row]});
        item->setSizeHint(0, QSize(kColumnWidths[0], kRowHeight));
        QCheckBox* box = nullptr;
        setItemWidget(item, 0, MakeCheckCell(this, box));
        box->setFont(font());
        // A disabled box takes no clicks and is skipped by SetAllChecks.
        if (m_pfnIsRowInvalid && m_pfnIsRowInvalid(row)) box->setEnabled(false);
        // The row is captured by value, so the hook receives the index fixed when the box was
        // built. setChecked does not emit clicked, so SetAllChecks never calls this hook.
        connect(box, &QCheckBox::clicked, this, [this, row] {
            if (m_pfnOnCheckChanged) m_pfnOnCheckChanged(row);
        });
        m_pCheckBoxes.push_back(box);
    }
    m_bFilling = false;
}

int CheckList::SetAllChecks(bool checked) {
    bool anyEnabled = false;
    for (QCheckBox* box : m_pCheckBoxes) {
        if (!box->isEnabled()) continue;
        anyEnabled = true;
        box->setChecked(checked);
    }
    // Unchecking always returns 0, and checking with every box disabled returns 0 as well.
    return checked && anyEnabled ? 1 : 0;
}

QCheckBox* CheckList::CheckBox(int row) const {
    // Rows are bounded by the box vector, not by the item count.
    if (row < 0 || row >= RowCount()) return nullptr;
    return m_pCheckBoxes[static_cast<std::size_t>(row)];
}

bool CheckList::IsChecked(int row) const {
    const QCheckBox* box = CheckBox(row);
    return box != nullptr && box->isChecked();
}

std::vector<int> CheckList::CheckedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < RowCount(); ++row)
        if (IsChecked(row)) rows.push_back(row);
    return rows;
}

void CheckList::SetCellText(int row, int column, const QString& text) {
    // An out-of-range row gives no item, so nothing is set.
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

QString CheckList::CellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(column) : QString();
}

// Accepting without calling the base class keeps the list from scrolling and keeps the event from
// passing to the parent.
void CheckList::wheelEvent(QWheelEvent* event) { event->accept(); }

void CheckList::SetNotice(const QString& text) {
    m_notice = text;
    viewport()->update();
}

void CheckList::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    // The notice is painted over the base drawing, and only while there are no rows.
    if (m_notice.isEmpty() || topLevelItemCount() > 0) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    // The 8-pixel inset keeps the wrapped text off the list's edges.
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     m_notice);
}

}  // namespace kvd
