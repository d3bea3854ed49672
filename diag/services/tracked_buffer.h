// A working buffer from the tracked allocator, cleared, and given back when
// it leaves the scope, however the reading that needed it ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include "diag/services/tracked_alloc.h"

namespace kel::diag {

class TrackedBuffer {
public:
    // Empty when the allocator refused the block (already reported, message
    // 111), or when the size is more than the allocator can be asked for.
    TrackedBuffer(std::size_t size, const char* module, int line) {
        if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return;
        }
        data_ =
            static_cast<std::uint8_t*>(TrackedAlloc(static_cast<std::int32_t>(size), module, line));
        if (data_ != nullptr) {
            size_ = size;
            std::fill_n(data_, size, std::uint8_t{0});
        }
    }
    ~TrackedBuffer() {
        if (data_ != nullptr) {
            TrackedFree(data_, __FILE__, __LINE__);
        }
    }
    TrackedBuffer(const TrackedBuffer&) = delete;
    TrackedBuffer& operator=(const TrackedBuffer&) = delete;

    explicit operator bool() const { return data_ != nullptr; }
    std::span<std::uint8_t> bytes() const { return {data_, size_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace kel::diag
