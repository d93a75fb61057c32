// FNV-1a over bytes: the hashes tests pin a pass's output with.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zu_testhash {

constexpr uint64_t start = 14695981039346656037ull;

inline uint64_t fnv(uint64_t h, const void *data, size_t n)
{
    const auto *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

} // namespace zu_testhash
