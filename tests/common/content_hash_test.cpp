/*
 * Checks that ContentHash gives the FNV-1a value of its bytes by comparing it with a reference
 * that hashes one byte at a time. The tests first pin the value of an empty hash and two published
 * results. They then feed assorted inputs both whole and split into uneven pieces through
 * HashInPieces, so the value must agree with Fnv1a however the Add calls divide the bytes.
 */
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "common/same_content.h"
#include "test_support.h"

namespace kvd {
namespace {

// The definition, one byte at a time: the record holds values made this way.
uint64_t Fnv1a(std::span<const uint8_t> bytes) {
    uint64_t value = 0xcbf29ce484222325u;
    // Each byte is xored in and then multiplied in; the product wraps modulo 2^64 because the
    // arithmetic is unsigned.
    for (const uint8_t byte : bytes) value = (value ^ byte) * 0x100000001b3u;
    return value;
}

std::vector<uint8_t> Utf16Le(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) {
        // The low byte of each UTF-16 unit comes first, so u"A" gives 0x41 then 0x00.
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

uint64_t HashInPieces(std::span<const uint8_t> bytes, std::size_t firstPiece, std::size_t step) {
    ContentHash hash;
    std::size_t at = 0;
    // Piece sizes follow piece % 23 + step: with firstPiece 1 and step 5 they run 1, 6, 11, 16,
    // 21, 26, 8, 13 and so on, and the last piece is cut to what remains.
    for (std::size_t piece = firstPiece; at < bytes.size(); piece = piece % 23 + step) {
        const std::size_t count = std::min(piece, bytes.size() - at);
        hash.Add(bytes.subspan(at, count));
        at += count;
    }
    return hash.Value();
}

TEST(ContentHash, PublishedValuesOfFnv1a) {
    ContentHash none;
    EXPECT_EQ(none.Value(), 0xcbf29ce484222325u);
    for (const auto& [text, value] :
         {std::pair{"a", 0xaf63dc4c8601ec8cu}, std::pair{"foobar", 0x85944171f73967e8u}}) {
        ContentHash hash;
        hash.Add(test::Bytes(text));
        EXPECT_EQ(hash.Value(), value) << text;
    }
}

// UTF-16 text of Latin letters takes the short way four characters at a time; everything else,
// and any mixture, must give the very value of the definition however the pieces fall.
TEST(ContentHash, EqualsTheDefinitionHoweverTheBytesArrive) {
    // A fixed seed gives every run the same inputs, so a failure can be repeated.
    std::mt19937 random(2730);
    std::vector<uint8_t> mixed;
    for (int block = 0; block < 200; ++block) {
        const std::size_t length = random() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            const bool unitOfLatinText = block % 3 != 0;
            mixed.push_back(static_cast<uint8_t>(random()));
            // Blocks whose index is not a multiple of three get a zero high byte, as Latin text
            // would; the rest get 0, 1 or 2, so the data switches between both kinds.
            mixed.push_back(unitOfLatinText ? 0 : static_cast<uint8_t>(random() % 3));
        }
    }
    std::vector<uint8_t> randomBytes(10'007);
    for (uint8_t& byte : randomBytes) byte = static_cast<uint8_t>(random());
    std::vector<uint8_t> oddStart = Utf16Le(u"\uFEFF<kml>2013/06/01 12:00:00</kml>");
    // One leading byte moves every unit to an odd offset.
    oddStart.insert(oddStart.begin(), 0x41);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"a KML placemark in UTF-16",
         Utf16Le(u"\uFEFF<Placemark><name>2013/06/01 12:00:00</name><visibility>1</visibility>"
                 u"<LookAt><longitude>139.767125</longitude></LookAt></Placemark>")},
        {"Japanese amid Latin text", Utf16Le(u"<Data name=\"速度\"><value>12.34</value></Data>")},
        {"Latin text one byte off the unit boundary", oddStart},
        {"bytes of 255 before zeros", Utf16Le(u"\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF\u00FF")},
        {"zeros only", std::vector<uint8_t>(1000, 0)},
        {"a UTF-16 mixture of Latin units and others", mixed},
        {"random bytes", randomBytes},
        {"seven bytes, too few for a word", test::Bytes("1234567")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t expected = Fnv1a(c.bytes);
        ContentHash whole;
        whole.Add(c.bytes);
        EXPECT_EQ(whole.Value(), expected);
        for (std::size_t first = 1; first <= 9; ++first) {
            EXPECT_EQ(HashInPieces(c.bytes, first, first + 4), expected) << first;
        }
    }
}

}  // namespace
}  // namespace kvd
