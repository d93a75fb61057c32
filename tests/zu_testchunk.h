// Byte-level helpers for tests of chunk formats: building chunks by hand,
// and the bytes an object's chunk writer gives or its reader takes, through
// a memory file.
#pragma once

#include "zu_file.h"
#include "zu_filememory.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zu_testchunk {

using bytes = std::vector<uint8_t>;

inline void put32(bytes &b, int32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back((uint8_t)(v >> (8 * i)));
}

inline int32_t get32(const bytes &b, size_t at)
{
    return (int32_t)((uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
                     (uint32_t)b[at + 3] << 24);
}

// A chunk around its contents.
inline bytes chunk(const char *tag, const bytes &contents)
{
    bytes b(tag, tag + 4);
    put32(b, (int32_t)contents.size() + 8);
    b.insert(b.end(), contents.begin(), contents.end());
    return b;
}

// A chunk holding one int32.
inline bytes value(const char *tag, int32_t v)
{
    bytes c;
    put32(c, v);
    return chunk(tag, c);
}

inline bytes cat(std::initializer_list<bytes> parts)
{
    bytes b;
    for (const bytes &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// What writer(handle) writes into a fresh file.
template <typename W> bytes written(W writer)
{
    const char *name = "zu_testchunk.tmp";
    zu_filememory_directcreate(name);
    int h = -1;
    zu_file_open(name, &h, 0);
    writer(h);
    zu_file_close(h);
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(name, &p, &n);
    bytes b(static_cast<uint8_t *>(p), static_cast<uint8_t *>(p) + n);
    zu_filememory_uninstall(name);
    return b;
}

// What reader(handle, size) makes of the bytes as an open file.
template <typename R> auto readback(const bytes &b, R reader)
{
    const char *name = "zu_testchunk.tmp";
    zu_filememory_directinstall(name, b.data(), (int)b.size());
    int h = -1;
    zu_file_open(name, &h, 1);
    auto result = reader(h, (int)b.size());
    zu_file_close(h);
    zu_filememory_uninstall(name);
    return result;
}

} // namespace zu_testchunk
