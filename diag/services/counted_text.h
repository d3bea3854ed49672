// Messages that count things: the string table holds a message's own text,
// whose nouns are plural, and beside it a text for each set of its counts
// that are one, whose nouns for those counts are singular. The message
// chosen goes by the counts; the rest of its arguments are passed on as
// they are.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "diag/services/format_text.h"

namespace kel::diag {

// An argument that counts things, whose noun the text gives in the singular
// when the count is one.
struct Counted {
    template <std::integral T>
    constexpr explicit Counted(T count) : value(static_cast<std::int64_t>(count)) {}
    std::int64_t value;
};

namespace count_line {
template <typename T>
FormatArg arg(const T& value) {
    return FormatArg(value);
}
inline FormatArg arg(const Counted& count) {
    return FormatArg(count.value);
}
template <typename T>
void addOne(const T&, std::size_t&, std::size_t&) {}
inline void addOne(const Counted& count, std::size_t& ones, std::size_t& bit) {
    ones |= count.value == 1 ? bit : 0;
    bit <<= 1;
}
}  // namespace count_line

// The text of message `id` whose arguments hold counts: while none of them
// is one, `id` itself; otherwise `forms[m - 1]`, where bit i of m is set
// when the i-th count is one.
template <std::size_t N, typename... Args>
int CountedTextId(int id, const int (&forms)[N], const Args&... args) {
    constexpr std::size_t kCounts = (std::size_t{0} + ... + std::is_same_v<Args, Counted>);
    static_assert(N == (std::size_t{1} << kCounts) - 1, "a text for each set of counts of one");
    std::size_t ones = 0;
    std::size_t bit = 1;
    (count_line::addOne(args, ones, bit), ...);
    return ones == 0 ? id : forms[ones - 1];
}

}  // namespace kel::diag
