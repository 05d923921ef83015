#include "common/same_content.h"

#include <algorithm>
#include <fstream>
#include <system_error>
#include <vector>

namespace kvd {
namespace {

constexpr std::size_t kChunk = 64 * 1024;

constexpr uint64_t kFnvPrime = 0x100000001b3u;
// A byte followed by a zero byte, as every character of UTF-16 text below U+0100 is: the zero
// byte leaves the value as it is before its multiplication.
constexpr uint64_t kUnitPrime = kFnvPrime * kFnvPrime;
constexpr uint64_t kUnitPrime2 = kUnitPrime * kUnitPrime;
constexpr uint64_t kUnitPrime3 = kUnitPrime2 * kUnitPrime;
constexpr uint64_t kUnitPrime4 = kUnitPrime3 * kUnitPrime;
static_assert(kUnitPrime % 256 == 41);

// Byte by byte, each step waits for the multiplication before it: some 4 cycles a byte, as
// long as writing the KML document itself. A step of a unit changes the value by
// (v ^ b) - v, which depends on the value's low byte alone, and that low byte follows its own
// short chain (low bytes of a product depend only on the factors' low bytes). So the low byte
// is carried alone from unit to unit, and the whole value is worked out for four units at once
// off that chain: v4 = (v ^ b0) P^4 + d1 P^3 + d2 P^2 + d3 P, with dk = (lk ^ bk) - lk.
struct UnitChain {
    uint64_t value;
    uint64_t low;  // its low byte is the value's; the bits above are not used

    // The unit's change of the value, before its multiplication.
    uint64_t Step(uint8_t unit) {
        const uint64_t mixed = low ^ unit;
        const uint64_t delta = (mixed & 0xFF) - (low & 0xFF);
        // Times the prime squared, as far as the low byte goes (it ends in 41): two shifted
        // additions, a cycle each, where a multiplication takes three.
        const uint64_t fiveTimes = mixed + (mixed << 2);
        low = mixed + (fiveTimes << 3);
        return delta;
    }

    // Four units: bytes 0, 2, 4, 6 of the eight, the others zero.
    void FourUnits(const uint8_t* bytes) {
        const uint64_t d0 = Step(bytes[0]);
        const uint64_t d1 = Step(bytes[2]);
        const uint64_t d2 = Step(bytes[4]);
        const uint64_t d3 = Step(bytes[6]);
        value = (value + d0) * kUnitPrime4 + d1 * kUnitPrime3 + d2 * kUnitPrime2 + d3 * kUnitPrime;
    }
};

// Reads up to the buffer's size; fewer bytes only at the end of the file.
std::size_t ReadChunk(std::ifstream& in, std::vector<char>& buffer) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in.gcount());
}

}  // namespace

void ContentHash::Add(std::span<const uint8_t> bytes) {
    UnitChain chain{value_, value_};
    const uint8_t* at = bytes.data();
    const uint8_t* const end = at + bytes.size();
    while (end - at >= 8) {
        if ((at[1] | at[3] | at[5] | at[7]) == 0) {
            chain.FourUnits(at);
        } else {
            for (int i = 0; i < 8; ++i) chain.value = (chain.value ^ at[i]) * kFnvPrime;
            chain.low = chain.value;
        }
        at += 8;
    }
    for (; at != end; ++at) chain.value = (chain.value ^ *at) * kFnvPrime;
    value_ = chain.value;
}

bool FileHolds(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::error_code code;
    const auto size = std::filesystem::file_size(file, code);
    if (code || size != bytes.size()) return false;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t n = ReadChunk(in, buffer);
        if (n == 0 || !std::equal(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                  [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }))
            return false;
        offset += n;
    }
    return true;
}

bool SameFileContent(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code codeA, codeB;
    const auto sizeA = std::filesystem::file_size(a, codeA);
    const auto sizeB = std::filesystem::file_size(b, codeB);
    if (codeA || codeB || sizeA != sizeB) return false;
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    std::vector<char> bufferA(kChunk), bufferB(kChunk);
    for (uintmax_t done = 0; done < sizeA;) {
        const std::size_t n = ReadChunk(inA, bufferA);
        if (n == 0 || ReadChunk(inB, bufferB) != n ||
            !std::equal(bufferA.begin(), bufferA.begin() + static_cast<std::ptrdiff_t>(n),
                        bufferB.begin()))
            return false;
        done += n;
    }
    return true;
}

std::optional<uint64_t> FileContentHash(const std::filesystem::path& file) {
    std::error_code code;
    const auto size = std::filesystem::file_size(file, code);
    if (code) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(kChunk);
    ContentHash hash;
    for (uintmax_t done = 0; done < size;) {
        const std::size_t n = ReadChunk(in, buffer);
        if (n == 0) return std::nullopt;
        hash.Add({reinterpret_cast<const uint8_t*>(buffer.data()), n});
        done += n;
    }
    return hash.Value();
}

}  // namespace kvd
