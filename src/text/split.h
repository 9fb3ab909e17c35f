// The one splitter: the pieces of a text between the occurrences of a separator, in order, found as they
// are walked (no copy, no allocation). "a,,b" gives "a", "" and "b"; "" gives one empty piece, "a," the
// pieces "a" and "". Each rule that reads a list then trims its pieces or skips the empty ones as it says.
//
//     for (const std::string_view item : text::split(value, ','))
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace text {

class Pieces {
public:
    class iterator {
    public:
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(std::string_view text, char separator) : rest_(text), separator_(separator), done_(false) {
            find();
        }
        std::string_view operator*() const { return rest_.substr(0, end_); }
        iterator& operator++() {
            if (end_ == std::string_view::npos) {
                done_ = true;
            } else {
                rest_.remove_prefix(end_ + 1);
                find();
            }
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(std::default_sentinel_t) const { return done_; }

    private:
        void find() { end_ = rest_.find(separator_); }
        std::string_view rest_;
        std::size_t end_ = std::string_view::npos;
        char separator_ = '\0';
        bool done_ = true;
    };

    Pieces(std::string_view text, char separator) : text_(text), separator_(separator) {}
    iterator begin() const { return {text_, separator_}; }
    std::default_sentinel_t end() const { return {}; }

private:
    std::string_view text_;
    char separator_;
};

inline Pieces split(std::string_view text, char separator) {
    return {text, separator};
}

} // namespace text
