// Builds LCD records for the tests: "posi", a display text and every
// indicator off unless a test sets it.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace tavopanel_test {

class RecordBuilder {
public:
    RecordBuilder()
    {
        bytes_.fill(0);
        std::memcpy(bytes_.data(), "posi", 4);
        bytes_[4] = ' ';
        Text("        0.00");
        for (std::size_t i = 17; i < 47; ++i)
            bytes_[i] = '0';
        bytes_[30] = '1'; // the first soft-key page
    }
    RecordBuilder &Text(std::string_view text)
    {
        std::memset(bytes_.data() + 5, ' ', 12);
        std::memcpy(bytes_.data() + 5, text.data(), text.size() < 12 ? text.size() : 12);
        return *this;
    }
    RecordBuilder &Set(std::size_t offset, char value)
    {
        bytes_[offset] = value;
        return *this;
    }
    RecordBuilder &Tag(std::string_view tag)
    {
        std::memcpy(bytes_.data(), tag.data(), 4);
        return *this;
    }
    // Cuts the record: byte `length` and everything after it become NUL.
    RecordBuilder &CutAt(std::size_t length)
    {
        for (std::size_t i = length; i < bytes_.size(); ++i)
            bytes_[i] = 0;
        return *this;
    }
    const char *data() const { return bytes_.data(); }
    const std::array<char, 100> &bytes() const { return bytes_; }

private:
    std::array<char, 100> bytes_{};
};

} // namespace tavopanel_test
