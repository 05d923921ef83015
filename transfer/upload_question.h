// What an upload will do before it is done: which of the device's data it replaces, with
// which file, how many bytes and how long the line takes for them. The command line and the
// transfer window ask the same questions with these facts.
//
//   UploadFacts facts;
//   if (const OperationReport checked = DescribeUpload(UploadKind::GpsPointData, path, facts);
//       !checked.Succeeded()) ...                         // the file cannot be sent
//   ask(UploadQuestion(facts, language));
//   if (!facts.usualExtension) ask(UnusualExtensionQuestion(facts, language));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transfer/transfer_operations.h"

namespace kvd {

enum class UploadKind { GpsPointData, VoiceData };

struct UploadFacts {
    UploadKind kind = UploadKind::GpsPointData;
    std::string path;  // as the user gave it, UTF-8
    uint64_t size = 0;
    double seconds = 0.0;        // on the line at its speed
    bool usualExtension = true;  // ends in the extension the device keeps this data under
};

// The command line that uploads this kind of data.
const char* UploadCommand(UploadKind kind);

// The extension of the files the device keeps this kind of data in: ".FPT", ".mem".
std::string_view UploadExtension(UploadKind kind);

// Checks the file as SendUpdateFile does and gathers the facts; a failed report says why the
// file cannot be sent.
OperationReport DescribeUpload(UploadKind kind, const std::string& path, UploadFacts& facts);

// "about 3 min", "about 20 s", in the language.
std::string DurationText(double seconds, uint16_t langId);

// "Replace the device's GPS point data with FILE (N bytes, about M min)?"
std::string UploadQuestion(const UploadFacts& facts, uint16_t langId);

// The second question, for a file whose extension is not the one the device keeps.
std::string UnusualExtensionQuestion(const UploadFacts& facts, uint16_t langId);

}  // namespace kvd
