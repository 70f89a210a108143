// Little-endian byte writer and bounds-checked byte reader under every binary format and message.
// Knows nothing of what it carries: each codec decides field ranges and whether trailing bytes are an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::engine {

class ByteWriter {
public:
    std::vector<std::uint8_t> out;

    void writeU8(std::uint8_t value) { out.push_back(value); }
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeU64(std::uint64_t value);
    // The low 16 bits of each of `count` values, in one append.
    template <class T>
    void writeU16s(const T* values, std::size_t count) {
        const std::size_t at = out.size();
        out.resize(at + 2 * count);
        std::uint8_t* bytes = out.data() + at;
        for (std::size_t i = 0; i < count; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(values[i]);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(values[i]) >> 8);
        }
    }
    void writeI32(std::int32_t value) { writeU32(static_cast<std::uint32_t>(value)); }
    void writeBool(bool value) { writeU8(value ? 1 : 0); }
    // u32 byte count (the low 32 bits of the length), then the bytes unchanged.
    void writeString(std::string_view text);
    void writeBytes(const std::uint8_t* data, std::size_t size);

    std::vector<std::uint8_t> take() { return std::move(out); }
    std::size_t size() const { return out.size(); }
};

class ByteReader {
public:
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;   // never exceeds size
    bool error = false;      // sticky: set by any failed read, never cleared
    std::uint32_t version = 0;  // 0 = current layout; 1..4 = version of the enclosing snapshot or log

    ByteReader() = default;
    ByteReader(const std::uint8_t* bytes, std::uint64_t count, std::uint32_t formatVersion = 0)
        : data(bytes), size(count), version(formatVersion) {}
    explicit ByteReader(const std::vector<std::uint8_t>& bytes, std::uint32_t formatVersion = 0)
        : data(bytes.data()), size(bytes.size()), version(formatVersion) {}

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::uint64_t readU64();
    std::int32_t readI32() { return static_cast<std::int32_t>(readU32()); }
    // Any byte above 1 sets the error flag; the result is true only for 1.
    bool readBool();
    // Overwrites out in every case: empty on any failure. A length equal to maxLength is accepted.
    void readString(std::string& out, std::uint64_t maxLength);
    // Reads a u32 list count and checks it against maxCount before any element is read.
    // Returns 0 with the error flag set when the count is above the maximum.
    std::uint32_t readCount(std::uint32_t maxCount);

    std::uint64_t remaining() const { return size - pos; }
    bool atEnd() const { return pos == size; }
    void fail() { error = true; }

private:
    bool take(std::uint64_t count);
};

// The value of one hex digit (either case), -1 for any other character.
int hexDigitValue(char c);
// Bytes from hex digits (either case), two per byte, as the programs' --config options take them; nothing
// for an odd length or any other character.
std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view text);
// Two lower-case hex digits per byte, the form parseHexBytes reads back.
std::string formatHexBytes(std::span<const std::uint8_t> bytes);

}  // namespace pelmora::engine
