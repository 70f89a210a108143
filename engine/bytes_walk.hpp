// Field walkers over the byte writer and reader: a codec describes each record once, as a `walk(io, record)`
// that names its fields in wire order, and runs that one list with a FieldWriter to write and a FieldReader
// to read. The walkers know forms and limits, never what a record means.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/bytes.hpp"

namespace pelmora::engine {

// R is the record T, const (written) or not (read).
template <class R, class T>
concept WalkedAs = std::is_same_v<std::remove_const_t<R>, T>;

// Appends each field; checks nothing. Integers of any width are written as their low bytes of the form.
class FieldWriter {
public:
    static constexpr bool kReading = false;

    // `formatVersion` is the layout a walk writes, for walks that differ by version; 0 is the current one.
    explicit FieldWriter(ByteWriter& writer, std::uint32_t formatVersion = 0) : out_(writer), version_(formatVersion) {}

    std::uint32_t version() const { return version_; }
    bool failed() const { return false; }
    void check(bool) {}
    ByteWriter& bytes() { return out_; }

    template <std::size_t N>
    void magic(const std::array<std::uint8_t, N>& expected) { out_.writeBytes(expected.data(), N); }
    template <class T>
    void u8(T value, std::uint8_t = 0xFF) { out_.writeU8(static_cast<std::uint8_t>(value)); }
    template <class T>
    void u16(T value) { out_.writeU16(static_cast<std::uint16_t>(value)); }
    template <class T>
    void u32(T value) { out_.writeU32(static_cast<std::uint32_t>(value)); }
    // The first `count` values of a run of u16 fields.
    template <class T, std::size_t N>
    void u16s(const std::array<T, N>& values, std::size_t count) { out_.writeU16s(values.data(), count); }
    template <class T>
    void u64(T value) { out_.writeU64(static_cast<std::uint64_t>(value)); }
    void boolean(bool value) { out_.writeBool(value); }
    // A yes/no kept in a byte of the record: any non-zero value travels as 1.
    void flag(std::uint8_t value) { out_.writeBool(value != 0); }
    template <class Enum>
    void code(Enum value, std::uint8_t) { out_.writeU8(static_cast<std::uint8_t>(value)); }
    void text(const std::string& value, std::uint32_t) { out_.writeString(value); }
    template <std::size_t N>
    void fixed(const std::array<std::uint8_t, N>& value) { out_.writeBytes(value.data(), N); }
    // A u32 count that a walk reads before the items it counts, to judge it first.
    void count(std::uint32_t value, std::uint32_t) { out_.writeU32(value); }
    // The first `count` bytes of value, whose length was written before.
    template <class Bytes>
    void raw(const Bytes& value, std::size_t count) {
        out_.writeBytes(value.data(), count);
    }
    // u32 length, then the bytes.
    void blob(const std::vector<std::uint8_t>& value, std::uint32_t) {
        out_.writeU32(static_cast<std::uint32_t>(value.size()));
        out_.writeBytes(value.data(), value.size());
    }
    // u32 count, then each item through walkItem(item).
    template <class Items, class WalkItem>
    void list(const Items& items, std::uint32_t, WalkItem walkItem) {
        out_.writeU32(static_cast<std::uint32_t>(items.size()));
        for (const auto& item : items) walkItem(item);
    }
    // A secret that may be withheld: a presence byte (1 when `known` is 1), then the value when present.
    template <class WalkValue>
    void present(std::uint8_t known, WalkValue walkValue) {
        out_.writeBool(known == 1);
        if (known == 1) walkValue();
    }

private:
    ByteWriter& out_;
    std::uint32_t version_;
};

// Reads each field by its form and checks its limit; any failure sets the reader's sticky error, after
// which every read gives 0 and moves nothing, so a walk may simply go on to its end.
class FieldReader {
public:
    static constexpr bool kReading = true;

    explicit FieldReader(ByteReader& reader) : in_(reader) {}

    std::uint32_t version() const { return in_.version; }
    bool failed() const { return in_.error; }
    void check(bool valid) {
        if (!valid) in_.fail();
    }
    ByteReader& bytes() { return in_; }

    template <std::size_t N>
    void magic(const std::array<std::uint8_t, N>& expected) {
        for (std::uint8_t byte : expected) check(in_.readU8() == byte);
    }
    template <class T>
    void u8(T& value, std::uint8_t max = 0xFF) {
        const std::uint8_t byte = in_.readU8();
        check(byte <= max);
        value = static_cast<T>(byte);
    }
    template <class T>
    void u16(T& value) { value = static_cast<T>(in_.readU16()); }
    template <class T>
    void u32(T& value) { value = static_cast<T>(in_.readU32()); }
    template <class T, std::size_t N>
    void u16s(std::array<T, N>& values, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<T>(in_.readU16());
    }
    template <class T>
    void u64(T& value) { value = static_cast<T>(in_.readU64()); }
    // Any byte above 1 is an error.
    void boolean(bool& value) { value = in_.readBool(); }
    void flag(std::uint8_t& value) { value = in_.readBool() ? 1 : 0; }
    // An enumerated byte; above `max` it is an error and the value is the enumeration's 0.
    template <class Enum>
    void code(Enum& value, std::uint8_t max) {
        const std::uint8_t byte = in_.readU8();
        check(byte <= max);
        value = static_cast<Enum>(byte <= max ? byte : 0);
    }
    // Empty on any failure; a length equal to max is accepted.
    void text(std::string& value, std::uint32_t max) { in_.readString(value, max); }
    // All zero when fewer than N bytes remain.
    template <std::size_t N>
    void fixed(std::array<std::uint8_t, N>& value) {
        value.fill(0);
        if (in_.remaining() < N) return in_.fail();
        for (auto& byte : value) byte = in_.readU8();
    }
    // Above max it is an error and the count is 0.
    void count(std::uint32_t& value, std::uint32_t max) { value = in_.readCount(max); }
    // Exactly `count` bytes; short input is an error and leaves value empty.
    template <class Bytes>
    void raw(Bytes& value, std::size_t count) {
        value.clear();
        if (in_.error || in_.remaining() < count) return in_.fail();
        value.assign(in_.data + in_.pos, in_.data + in_.pos + count);
        in_.pos += count;
    }
    // The length is checked against max and against the bytes present before anything is reserved.
    void blob(std::vector<std::uint8_t>& value, std::uint32_t max) {
        value.clear();
        const std::uint32_t length = in_.readU32();
        if (in_.error || length > max || length > in_.remaining()) return in_.fail();
        value.assign(in_.data + in_.pos, in_.data + in_.pos + length);
        in_.pos += length;
    }
    // Grows item by item, so a claimed count reserves nothing; stops at the first item that fails,
    // which is not kept. A count above max is an error and leaves the list empty.
    template <class Items, class WalkItem>
    void list(Items& items, std::uint32_t max, WalkItem walkItem) {
        items.clear();
        const std::uint32_t count = in_.readCount(max);
        for (std::uint32_t i = 0; i < count && !in_.error; ++i) {
            typename Items::value_type item{};
            walkItem(item);
            if (in_.error) break;
            items.push_back(std::move(item));
        }
    }
    // A presence byte above 1 is an error; `known` is 1 only for a presence byte of 1, and the value is
    // read only then.
    template <class WalkValue>
    void present(std::uint8_t& known, WalkValue walkValue) {
        const std::uint8_t presence = in_.readU8();
        check(presence <= 1);
        known = presence == 1 ? 1 : 0;
        if (presence == 1 && !in_.error) walkValue();
    }

private:
    ByteReader& in_;
};

}  // namespace pelmora::engine
