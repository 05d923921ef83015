// Catalogue texts as Qt strings.
#pragma once

#include <QString>

#include "gpslog/message_catalogue.h"

namespace kvd {

inline QString CatalogueText(MessageEntry entry, uint16_t language) {
    const std::string_view text = MessageText(entry, language);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kvd
