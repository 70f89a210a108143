// Byte writer and reader: little-endian integers, length-prefixed strings, sticky read errors.
#include "engine/bytes.hpp"

namespace pelmora::engine {

namespace {

// Grows `out` by the value's width once, then stores the bytes low first.
template <std::size_t Width>
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value) {
    const std::size_t at = out.size();
    out.resize(at + Width);
    std::uint8_t* bytes = out.data() + at;
    // The value arrives widened to 64 bits, so the shift stays defined up to the last byte of an
    // eight-byte write, and the cast keeps just the low byte. With Width 2, 0x1234 gives 0x34,
    // then 0x12.
    for (std::size_t i = 0; i < Width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

void ByteWriter::writeU16(std::uint16_t value) { appendLittleEndian<2>(out, value); }

void ByteWriter::writeU32(std::uint32_t value) { appendLittleEndian<4>(out, value); }

void ByteWriter::writeU64(std::uint64_t value) { appendLittleEndian<8>(out, value); }

void ByteWriter::writeString(std::string_view text) {
    writeU32(static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void ByteWriter::writeBytes(const std::uint8_t* bytes, std::size_t count) {
    // A count of zero returns without touching the pointer, so an empty input may come with a null
    // one.
    if (count > 0) out.insert(out.end(), bytes, bytes + count);
}

// Room check before a read of `count` bytes; on failure sets the flag and leaves pos alone.
bool ByteReader::take(std::uint64_t count) {
    // Subtracting cannot wrap because pos stays at or below size, whereas pos + count could
    // overflow for a huge count. Testing the flag first makes one failure refuse the reads after
    // it.
    if (error || size - pos < count) {
        error = true;
        return false;
    }
    return true;
}

std::uint8_t ByteReader::readU8() {
    if (!take(1)) return 0;
    return data[pos++];
}

std::uint16_t ByteReader::readU16() {
    if (!take(2)) return 0;
    std::uint16_t value = static_cast<std::uint16_t>(data[pos] | (data[pos + 1] << 8));
    pos += 2;
    return value;
}

std::uint32_t ByteReader::readU32() {
    if (!take(4)) return 0;
    std::uint32_t value = 0;
    // Starts at the highest byte, so each shift makes room for the next lower one: 78 56 34 12
    // becomes 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | data[pos + static_cast<std::uint64_t>(i)];
    pos += 4;
    return value;
}

std::uint64_t ByteReader::readU64() {
    if (!take(8)) return 0;
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | data[pos + static_cast<std::uint64_t>(i)];
    pos += 8;
    return value;
}

bool ByteReader::readBool() {
    std::uint8_t value = readU8();
    // The refused byte has already been consumed, so pos ends up one past it.
    if (value > 1) error = true;
    return value == 1;
}

void ByteReader::readString(std::string& out, std::uint64_t maxLength) {
    out.clear();
    // take only checks for room; readU32 below moves pos. Leaving here keeps a failed read's 0
    // from passing as the length of an empty string.
    if (!take(4)) return;
    std::uint64_t length = readU32();
    if (length > maxLength || length > size - pos) {
        error = true;
        return;
    }
    out.assign(reinterpret_cast<const char*>(data + pos), static_cast<std::size_t>(length));
    pos += length;
}

std::uint32_t ByteReader::readCount(std::uint32_t maxCount) {
    std::uint32_t count = readU32();
    if (count > maxCount) {
        error = true;
        return 0;
    }
    // Zero means either an empty list or a failed read, and the error flag alone tells them apart.
    return error ? 0 : count;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text) {
    // An even length is what keeps text[i + 1] inside the view in the loop.
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit is the high half: "7F" gives 7 * 16 + 15 = 127.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::string formatHexBytes(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

}  // namespace pelmora::engine
