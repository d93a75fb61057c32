// Velkoran Zu: types shared by every module.
//
// The engine keeps addresses in 32-bit words (block headers, script values,
// stored records). On this 64-bit host every engine address lies below
// 4 GiB (non-PIE code, heaps and stacks mapped low), and the only way from a
// pointer to such a word is the checked zu_addr32().
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <climits>

// 512-byte text buffer: at most 511 characters and a NUL.
typedef char tstr[512];
// 16-bit twin of tstr: at most 511 units and a 0.
typedef uint16_t tunicode[512];

#define ZU_STRSIZE 512

// Records a script object keeps beside the engine records it owns.
typedef void (*zu_tdeleteparentclass)(void *parent);

// A 32-bit address word. 0 is null.
typedef uint32_t zu_taddr;

// Pointer -> 32-bit address word. A pointer at or above 4 GiB is a fatal
// memory error naming the caller (never a silent truncation).
uint32_t zu_addr32debug(const void *pointer, const char *file, int line);
#define zu_addr32(pointer) zu_addr32debug((pointer), __FILE__, __LINE__)

// 32-bit address word -> pointer.
template <typename T = void> inline T *zu_ptr(uint32_t address)
{
    return reinterpret_cast<T *>(static_cast<uintptr_t>(address));
}

// Typed 32-bit address field for records whose byte layout is fixed.
template <typename T> struct zu_p32 {
    uint32_t address;
    T *get() const { return zu_ptr<T>(address); }
    T *operator->() const { return get(); }
    // Cell i of the array the word addresses.
    template <typename U = T> U &operator[](ptrdiff_t i) const { return get()[i]; }
    explicit operator bool() const { return address != 0; }
    void setdebug(T *pointer, const char *file, int line) { address = zu_addr32debug(pointer, file, line); }
};
#define zu_p32set(field, pointer) (field).setdebug((pointer), __FILE__, __LINE__)

// Float -> int as the device converts: saturating, NaN gives 0.
inline int32_t zu_ftoi(float value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

inline int32_t zu_dtoi(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Float -> unsigned as the device converts: saturating; NaN and negative
// values give 0.
inline uint32_t zu_ftou(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// Integer division as the device does it: no trap. A zero divisor gives 0,
// INT_MIN / -1 wraps to INT_MIN.
inline int32_t zu_idiv(int32_t a, int32_t b)
{
    if (b == 0) return 0;
    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));
    return a / b;
}

inline int32_t zu_imod(int32_t a, int32_t b)
{
    if (b == 0 || b == -1) return 0;
    return a % b;
}
