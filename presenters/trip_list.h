// The trip columns of the transfer window's list, its order when a heading is clicked, and the
// picture of a saved log's track: what the folder's record notes, turned into what a window
// shows.
#pragma once

#include <optional>
#include <vector>

#include "gpslog/gpslog.h"
#include "presenters/transfer_view.h"
#include "transfer/list_rows.h"

namespace kvd {

// The texts of a trip's columns; empty without one, and no start for a log that never had
// a position.
TripTexts TripTextsOf(const std::optional<TripFacts>& trip, const TimeZone& zone);

// The rows in the order the list shows them, sorted by column: the device's slot of each
// shown row. Empty slots go last, and so do rows without the column's value (a trip not
// saved); rows that compare equal keep the device's order, whichever way the sort goes.
// trips and isNew are per slot, as rows.
std::vector<int> SortedRowOrder(const std::vector<RowEntry>& rows, const std::vector<bool>& isNew,
                                const std::vector<std::optional<TripFacts>>& trips,
                                ListColumn column, bool ascending);

// The picture of an outline; empty for an outline without points.
OutlinePicture MakeOutlinePicture(const std::vector<OutlinePoint>& outline);

}  // namespace kvd
