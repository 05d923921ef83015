// Catalogue texts as Qt strings.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "gpslog/message_catalogue.h"
#include "transfer/default_paths.h"

namespace kvd {

inline QString CatalogueText(MessageEntry entry, uint16_t language) {
    const std::string_view text = MessageText(entry, language);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A chooser filter of the catalogue ("desc |*.EXT||") in Qt's form: "desc (*.EXT)", entries
// joined by ";;".
inline QString QtFilter(const std::string& catalogueFilter) {
    QStringList entries;
    for (const ChooserFilterEntry& entry : SplitChooserFilter(catalogueFilter))
        entries << QString::fromStdString(entry.description + " (" + entry.pattern + ")");
    return entries.join(QStringLiteral(";;"));
}

}  // namespace kvd
