// InlineVector: a vector of plain values whose first N elements live inside the object, so that a copy of
// a table of ordinary size takes no heap block. Past N the elements move to one heap block, as a vector's
// would. A copy copies only the elements in use; a move leaves the source empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace pelmora::engine {

// Stores a growable sequence in a buffer inside the object until it outgrows it, then in a single
// heap block. data_ points at whichever of the two is in use, so element access has no branch;
// whether a block is owned is told by comparing data_ with the inline buffer. Adding elements goes
// through grow when the capacity is used up, and release is the one place that frees a block.
// Growth invalidates pointers and iterators to the elements, and so does moving from an inline
// vector, whose elements are copied to a new address.
template <class T, std::size_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements are copied as bytes");
    // Size and capacity are kept in 32 bits, so N has to fit there; zero would make storage_ an
    // array of no length.
    static_assert(N > 0 && N < 0xFFFFFFFFu);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    static constexpr size_type kInlineCapacity = N;

    // storage_ stays uninitialized; only the first size_ elements may be read.
    InlineVector() noexcept : data_(inlineData()) {}
    // Delegating to the default constructor completes the object before the body runs, so if the
    // body throws, the destructor still runs and frees a block already taken. The constructors
    // below rely on the same.
    explicit InlineVector(size_type count) : InlineVector() { resize(count); }
    InlineVector(size_type count, const T& value) : InlineVector() { assign(count, value); }
    InlineVector(std::initializer_list<T> values) : InlineVector() { assign(values.begin(), values.end()); }
    template <std::input_iterator It>
    InlineVector(It first, It last) : InlineVector() {
        assign(first, last);
    }
    // From a vector, so that lists written as vectors (deck orders, fixtures) assign directly.
    InlineVector(const std::vector<T>& values) : InlineVector() { assign(values.begin(), values.end()); }
    InlineVector(const InlineVector& other) : InlineVector() { copyFrom(other); }
    InlineVector(InlineVector&& other) noexcept : InlineVector() { takeFrom(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            // With the size at 0, a grow inside copyFrom does not carry over the old elements. A
            // block already held is kept and reused when it is large enough.
            size_ = 0;
            copyFrom(other);
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            // takeFrom overwrites data_ without freeing it and expects an inline target, so the
            // old block has to go first.
            release();
            takeFrom(other);
        }
        return *this;
    }
    InlineVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }
    ~InlineVector() { release(); }

    size_type size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    size_type capacity() const noexcept { return capacity_; }
    // Whether the elements are inside the object (no heap block held).
    bool isInline() const noexcept { return data_ == inlineData(); }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    // Access by index, front and back has no range check. back needs at least one element, because
    // size_ - 1 wraps on an empty vector; at is the checked form.
    T& operator[](size_type index) noexcept { return data_[index]; }
    const T& operator[](size_type index) const noexcept { return data_[index]; }
    T& at(size_type index) {
        if (index >= size_) throw std::out_of_range("InlineVector::at");
        return data_[index];
    }
    const T& at(size_type index) const {
        if (index >= size_) throw std::out_of_range("InlineVector::at");
        return data_[index];
    }
    T& front() noexcept { return data_[0]; }
    const T& front() const noexcept { return data_[0]; }
    T& back() noexcept { return data_[size_ - 1]; }
    const T& back() const noexcept { return data_[size_ - 1]; }

    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const_iterator cbegin() const noexcept { return data_; }
    const_iterator cend() const noexcept { return data_ + size_; }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    void reserve(size_type wanted) {
        // Takes exactly the capacity asked for, without the doubling that push_back and insert
        // use.
        if (wanted > capacity_) grow(wanted);
    }
    // Keeps the capacity, and with it a heap block; elements need no destructor call.
    void clear() noexcept { size_ = 0; }
    void resize(size_type count) { resize(count, T{}); }
    void resize(size_type count, const T& value) {
        if (count > size_) {
            reserve(count);
            std::uninitialized_fill(data_ + size_, data_ + count, value);
        }
        // Shrinking only lowers the count: the block stays, and the elements do not move back
        // inline.
        size_ = static_cast<std::uint32_t>(count);
    }
    void assign(size_type count, const T& value) {
        // Makes resize write all count elements instead of only those past the old size.
        size_ = 0;
        resize(count, value);
    }
    template <std::input_iterator It>
    void assign(It first, It last) {
        size_ = 0;
        // A forward range can be measured first and then needs at most one allocation. A
        // single-pass range would be used up by measuring, so it grows step by step in push_back.
        if constexpr (std::forward_iterator<It>) reserve(static_cast<size_type>(std::distance(first, last)));
        for (; first != last; ++first) push_back(*first);
    }
    void assign(std::initializer_list<T> values) { assign(values.begin(), values.end()); }

    void push_back(const T& value) {
        if (size_ == capacity_) {
            const T copy = value;  // value may be an element of this vector
            grow(nextCapacity(size_ + 1));
            data_[size_++] = copy;
            return;
        }
        data_[size_++] = value;
    }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        // Braces let an aggregate T be built from its members, and reject narrowing arguments.
        push_back(T{std::forward<Args>(args)...});
        return back();
    }
    // Needs a non-empty vector, since size_ would wrap below 0.
    void pop_back() noexcept { --size_; }

    iterator insert(const_iterator position, const T& value) {
        // Kept as an index because grow may free the block that position points into.
        const auto offset = static_cast<size_type>(position - data_);
        // value may be an element of this vector, which grow could free or the shift below could
        // overwrite.
        const T copy = value;
        if (size_ == capacity_) grow(nextCapacity(size_ + 1));
        // The ranges overlap, hence memmove. Inserting at offset 1 of 3 elements shifts 2 of them,
        // from index 1 to index 2.
        std::memmove(static_cast<void*>(data_ + offset + 1), data_ + offset, (size_ - offset) * sizeof(T));
        data_[offset] = copy;
        ++size_;
        return data_ + offset;
    }
    iterator insert(const_iterator position, size_type count, const T& value) {
        const auto offset = static_cast<size_type>(position - data_);
        const T copy = value;
        // One growth covers the whole insertion, so the gap of count elements is opened with a
        // single shift.
        if (size_ + count > capacity_) grow(nextCapacity(size_ + count));
        std::memmove(static_cast<void*>(data_ + offset + count), data_ + offset, (size_ - offset) * sizeof(T));
        std::uninitialized_fill(data_ + offset, data_ + offset + count, copy);
        size_ += static_cast<std::uint32_t>(count);
        return data_ + offset;
    }
    template <std::forward_iterator It>
    iterator insert(const_iterator position, It first, It last) {
        const auto offset = static_cast<size_type>(position - data_);
        const auto count = static_cast<size_type>(std::distance(first, last));
        if (count == 0) return data_ + offset;
        // Copied out first: the range may lie in this vector.
        InlineVector added(first, last);
        if (size_ + count > capacity_) grow(nextCapacity(size_ + count));
        std::memmove(static_cast<void*>(data_ + offset + count), data_ + offset, (size_ - offset) * sizeof(T));
        // added has its own storage, so the ranges cannot overlap and memcpy is enough.
        std::memcpy(static_cast<void*>(data_ + offset), added.data(), count * sizeof(T));
        size_ += static_cast<std::uint32_t>(count);
        return data_ + offset;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto offset = static_cast<size_type>(first - data_);
        const auto count = static_cast<size_type>(last - first);
        // Erasing [1, 3) from 6 elements has offset 1 and count 2: the 3 elements from index 3
        // move to index 1, and the size becomes 4.
        std::memmove(static_cast<void*>(data_ + offset), data_ + offset + count, (size_ - offset - count) * sizeof(T));
        size_ -= static_cast<std::uint32_t>(count);
        return data_ + offset;
    }

    // Removes the elements for which remove(element) holds, keeping the order of the rest; returns how many.
    template <class Remove>
    friend size_type erase_if(InlineVector& vector, Remove remove) {
        // remove_if packs the kept elements to the front; what lies after them is dropped by
        // lowering the size.
        T* kept = std::remove_if(vector.begin(), vector.end(), remove);
        const auto removed = static_cast<size_type>(vector.end() - kept);
        vector.size_ -= static_cast<std::uint32_t>(removed);
        return removed;
    }

    friend bool operator==(const InlineVector& left, const InlineVector& right) {
        // The four-iterator form also compares lengths. Capacity and place of storage play no
        // part, so an inline vector can equal one on the heap.
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }
    friend bool operator==(const InlineVector& left, const std::vector<T>& right) {
        return std::equal(left.begin(), left.end(), right.begin(), right.end());
    }

private:
    T* inlineData() noexcept { return std::launder(reinterpret_cast<T*>(storage_)); }
    const T* inlineData() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_)); }

    // Doubling keeps repeated push_back cheap, and wanted wins for a large insertion. With
    // capacity 4, a fifth element gives max(5, 8) = 8, and ten more give max(14, 8) = 14.
    size_type nextCapacity(size_type wanted) const { return std::max(wanted, static_cast<size_type>(capacity_) * 2); }
    // Expects wanted to be at least size_. The length test and the allocation come before any
    // change, so an exception from either leaves the vector as it was.
    void grow(size_type wanted) {
        if (wanted >= 0xFFFFFFFFu) throw std::length_error("InlineVector");
        T* block = std::allocator<T>().allocate(wanted);
        if (size_ > 0) std::memcpy(static_cast<void*>(block), data_, size_ * sizeof(T));
        // Must follow the copy, as it frees the old block, and precede the two assignments, as it
        // resets data_ and capacity_ to the inline buffer.
        release();
        data_ = block;
        capacity_ = static_cast<std::uint32_t>(wanted);
    }
    void release() noexcept {
        // The allocator has to be given the same count as at allocation, so capacity_ must hold
        // the exact size of the block.
        if (!isInline()) std::allocator<T>().deallocate(data_, capacity_);
        data_ = inlineData();
        capacity_ = N;
    }
    // Into an empty vector.
    void copyFrom(const InlineVector& other) {
        reserve(other.size_);
        if (other.size_ > 0) std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
        size_ = other.size_;
    }
    // Into an empty, inline vector; leaves other empty and inline.
    void takeFrom(InlineVector& other) noexcept {
        // Inline elements live inside other and cannot be handed over by pointer. They fit without
        // growth because both buffers hold N, which lets this be noexcept.
        if (other.isInline()) {
            if (other.size_ > 0) std::memcpy(static_cast<void*>(data_), other.data_, other.size_ * sizeof(T));
        } else {
            data_ = other.data_;
            capacity_ = other.capacity_;
            // From here the block belongs to this vector alone; otherwise both destructors would
            // free it.
            other.data_ = other.inlineData();
            other.capacity_ = N;
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    // Points into this very object while inline, so copying the members as they are would leave a
    // pointer to another object's buffer; copy and move are written out for that reason.
    T* data_;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = N;
    // Raw bytes, aligned for T, so that creating a vector constructs no elements.
    alignas(T) std::byte storage_[N * sizeof(T)];
};

}  // namespace pelmora::engine
