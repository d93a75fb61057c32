// Velkoran Zu system services.
#include "zu_sys.h"

#include "zu_console.h"
#include "zu_driver.h"
#include "zu_dsp.h"
#include "zu_field.h"

#include <array>
#include <cstdio>
#include <cstring>

// Keeps the program's service state in one global and offers plain functions over it, next to a
// CRC-32 table, a random generator, fixed-point arithmetic and access to memory cells. The tables
// are computed at compile time; the CRC one is exported as a constant, while the four random ones
// are copied into writable arrays during static initialisation. zu_sys_install clears ptr_tsys, so
// the field, the progress callback and a forced timer have to be set after it. The log switch and
// pack level go through named keys of the current field, the timer and assertion box through the
// driver.
tsys ptr_tsys;
uint32_t zu_sys_random = 0;
int32_t zu_sys_filetmp = 0;

namespace {

// Reflected CRC-32: each entry is its index shifted out bit by bit, low bit first, with the
// polynomial folded in whenever a 1 leaves. Index 128 shifts down to 1 in seven rounds and the
// eighth folds once, so entry 128 is 0xEDB88320 itself.
constexpr std::array<uint32_t, 256> makecrctable()
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

// The four random tables are fixed permutations of 0..255: a Fisher-Yates
// shuffle driven by a fixed linear congruential sequence per table. The
// random sequence and the scrambler's output depend on them: never change.
constexpr std::array<uint32_t, 256> makepermutation(uint32_t seed)
{
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) t[i] = i;
    uint32_t x = seed;
    for (int i = 255; i > 0; i--) {
        x = x * 1664525u + 1013904223u;
        // The upper half of x picks the index because the low bits of such a sequence repeat after
        // short periods. The modulus i + 1 lets j equal i, so an entry may stay in place.
        uint32_t j = (x >> 16) % (uint32_t)(i + 1);
        uint32_t v = t[i];
        t[i] = t[j];
        t[j] = v;
    }
    return t;
}

constexpr auto crctable = makecrctable();
constexpr auto table0 = makepermutation(0x5A17C0DEu);
constexpr auto table1 = makepermutation(0x0B51F01Du);
constexpr auto table2 = makepermutation(0x7E11A9B3u);
constexpr auto table3 = makepermutation(0x23C4E8F5u);

template <size_t N> void copytable(uint32_t (&to)[N], const std::array<uint32_t, N> &from)
{
    for (size_t i = 0; i < N; i++) to[i] = from[i];
}

// Of a 32-bit intermediate keep the low 16 bits; the high half becomes all
// ones for a negative value, all zeros otherwise.
int narrow16(int32_t r)
{
    // The sign comes from the whole 32-bit value, not from bit 15: 40000 stays 40000, 70000
    // becomes 4464 and -70000 becomes -4464.
    uint32_t low = (uint32_t)r & 0xFFFFu;
    return (int)(r < 0 ? (low | 0xFFFF0000u) : low);
}

// Copying bytes with memcpy lets the cell sit at an unaligned address. The null test looks at the
// base address alone, before the offset is added.
template <typename T> T peek(const void *address, int offset)
{
    T v{};
    if (address == nullptr) return v;
    memcpy(&v, static_cast<const uint8_t *>(address) + offset, sizeof v);
    return v;
}

template <typename T> void poke(void *address, int offset, T v)
{
    if (address == nullptr) return;
    memcpy(static_cast<uint8_t *>(address) + offset, &v, sizeof v);
}

} // namespace

// The macros spell out the 256 entries as constant expressions, so this array is ready before any
// dynamic initialiser runs.
const uint32_t zu_sys_crctable[256] = {
#define ZU_CRC8(i) crctable[i], crctable[i + 1], crctable[i + 2], crctable[i + 3], crctable[i + 4], crctable[i + 5], \
                   crctable[i + 6], crctable[i + 7]
#define ZU_CRC64(i) ZU_CRC8(i), ZU_CRC8(i + 8), ZU_CRC8(i + 16), ZU_CRC8(i + 24), ZU_CRC8(i + 32), ZU_CRC8(i + 40), \
                    ZU_CRC8(i + 48), ZU_CRC8(i + 56)
    ZU_CRC64(0), ZU_CRC64(64), ZU_CRC64(128), ZU_CRC64(192)
#undef ZU_CRC64
#undef ZU_CRC8
};

uint32_t zu_sys_randomtable0[256];
uint32_t zu_sys_randomtable1[256];
uint32_t zu_sys_randomtable2[256];
uint32_t zu_sys_randomtable3[256];

namespace {
struct tablesinit {
    // Runs during static initialisation; until then the four arrays hold zeros, and a number drawn
    // by an earlier initialiser would differ from the fixed sequence.
    tablesinit()
    {
        copytable(zu_sys_randomtable0, table0);
        copytable(zu_sys_randomtable1, table1);
        copytable(zu_sys_randomtable2, table2);
        copytable(zu_sys_randomtable3, table3);
    }
} tablesinitonce;
} // namespace

// The command line is saved around the fill, so it may be set before the install. The random
// state, the temporary name counter and the label runner live outside ptr_tsys and keep their
// values.
void zu_sys_install(void)
{
    tstr keep;
    memcpy(keep, ptr_tsys.commandline, sizeof keep);
    zu_dsp_fill(&ptr_tsys, 0, sizeof ptr_tsys);
    memcpy(ptr_tsys.commandline, keep, sizeof keep);
    ptr_tsys.debugmode = 1;
}

void zu_sys_uninstall(void) {}

void zu_sys_setcommandline(const char *text)
{
    if (text == nullptr) text = "";
    // At most 511 characters are kept, which leaves index 511 for the zero byte.
    size_t n = strnlen(text, 511);
    memcpy(ptr_tsys.commandline, text, n);
    ptr_tsys.commandline[n] = 0;
}

char *zu_sys_getcommandline(void) { return ptr_tsys.commandline; }
int zu_sys_getdebugmode(void) { return ptr_tsys.debugmode; }
void zu_sys_setdebugmode(int mode) { ptr_tsys.debugmode = mode; }
zu_tfield *zu_sys_getfield(void) { return ptr_tsys.field; }
void zu_sys_setfield(zu_tfield *field) { ptr_tsys.field = field; }

// Hands data back unchanged and ignores the length; zu_sys_forceinvertdata is the one that
// reverses bytes.
void *zu_sys_invertdata(void *data, int) { return data; }

// Reverses the whole block in place by swapping from both ends: 1 2 3 4 becomes 4 3 2 1. An odd
// length leaves its middle byte alone, and a length below 2 changes nothing.
void zu_sys_forceinvertdata(void *data, int length)
{
    if (data == nullptr) return;
    uint8_t *b = static_cast<uint8_t *>(data);
    for (int i = 0; i < length / 2; i++) {
        uint8_t t = b[i];
        b[i] = b[length - 1 - i];
        b[length - 1 - i] = t;
    }
}

void zu_sys_initrandom(int seed) { zu_sys_random = (uint32_t)seed; }

// Each byte of the state picks an entry from its own table, and the entries are added back at
// other byte positions: the top byte's entry lands in the low byte. The sums wrap modulo 2^32, and
// the result can be negative.
int zu_sys_getrandom(void)
{
    uint32_t x = zu_sys_random;
    uint32_t t0 = zu_sys_randomtable0[x >> 24];
    uint32_t t1 = zu_sys_randomtable1[x & 255];
    uint32_t t2 = zu_sys_randomtable2[(x >> 8) & 255];
    uint32_t t3 = zu_sys_randomtable3[(x >> 16) & 255];
    x = x + t0 + t1 * 256u + t2 * 65536u + t3 * 16777216u + 1u;
    zu_sys_random = x;
    return (int)x;
}

// Both bounds are included and may come in either order. For 6 and 1, lo is 1 and range is 6, so a
// draw of 20 gives offset 2 and the result 3. Equal bounds still use up one draw.
int zu_sys_getsegmentrandom(int a, int b)
{
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    uint32_t draw = (uint32_t)zu_sys_getrandom() & 0x7FFFFFFFu;
    // The range is computed unsigned so that INT_MIN..INT_MAX (2^32 values)
    // cannot trap or divide by zero: it takes the draw unreduced.
    uint32_t range = (uint32_t)hi - (uint32_t)lo + 1u;
    uint32_t offset = range == 0 ? draw : draw % range;
    return (int)((uint32_t)lo + offset);
}

void zu_sys_forcetimer(float ms) { ptr_tsys.forcedtimer = zu_ftoi(ms); }

// A stored zero means that no time is forced, so forcing 0 hands timing back to the driver.
int zu_sys_gettimer(void) { return ptr_tsys.forcedtimer != 0 ? ptr_tsys.forcedtimer : zu_driver_gettimer(); }

// Only makes up a name; no file is created or looked for. The buffer needs 512 bytes. The counter
// moves on even for a null buffer and is shared with zu_sys_getnametmp: after f4.tmp the next name
// there is n5.
void zu_sys_getfiletmp(char *out)
{
    if (out != nullptr) snprintf(out, 512, "f%d.tmp", zu_sys_filetmp);
    zu_sys_filetmp++;
}

void zu_sys_getnametmp(char *out)
{
    if (out != nullptr) snprintf(out, 512, "n%d", zu_sys_filetmp);
    zu_sys_filetmp++;
}

// The flag is what zu_sys_islogenabled reads; the key written to the field is a copy, so the two
// are changed together.
void zu_sys_enablelog(void)
{
    ptr_tsys.flags |= ZU_SYS_LOGENABLED;
    zu_field_setnamedkeyvalue(ptr_tsys.field, "velkoran_logfile", "1");
}

void zu_sys_disablelog(void)
{
    ptr_tsys.flags &= ~ZU_SYS_LOGENABLED;
    zu_field_setnamedkeyvalue(ptr_tsys.field, "velkoran_logfile", "0");
}

int zu_sys_islogenabled(void) { return (ptr_tsys.flags & ZU_SYS_LOGENABLED) ? 1 : 0; }

void zu_sys_clearlog(void) { zu_console_clearlog(); }

// The level is kept as decimal text in the current field, not in ptr_tsys, so switching fields
// also switches the level read here.
int zu_sys_getpack(void) { return zu_field_getnamedkeyint(ptr_tsys.field, "velkoran_pack", -1); }

void zu_sys_setpack(int level)
{
    tstr text;
    snprintf(text, sizeof text, "%d", level);
    zu_field_setnamedkeyvalue(ptr_tsys.field, "velkoran_pack", text);
}

// The report is printed in every mode. With debug mode off it ends there; otherwise a box is
// shown, and outside console mode a zero from zu_console_wait leads to zu_driver_exception.
void zu_sys_assert(const char *message, const char *file, int line)
{
    tstr text, box;
    if (message == nullptr) message = "";
    if (file == nullptr) file = "";
    zu_winbox_printdirectconsol("Assertion error", 0);
    zu_winbox_printdirectconsol("---------------", 0);
    snprintf(text, sizeof text, "Message: %s", message);
    zu_winbox_printdirectconsol(text, 0);
    // The box has to take the message now, because the next line reuses text for the file and line
    // number.
    snprintf(box, sizeof box, "Assertion error: %s ", text);
    snprintf(text, sizeof text, "File: %s, line %d", file, line);
    zu_winbox_printdirectconsol(text, 0);
    size_t n = strlen(box);
    // Appends at the end of the message within the room left in box, so a long text is cut short
    // but still ends in a zero.
    snprintf(box + n, sizeof box - n, "%s", text);
    if (ptr_tsys.debugmode == 0) return;
    zu_driver_messagebox(box);
    if (zu_driver_isconsolemode()) return;
    zu_winbox_printdirectconsol("Right click to continue or left click to exit program...", 0);
    if (zu_console_wait()) return;
    zu_driver_exception();
}

namespace {

// Null until zu_sys_setlabelrunner is called; zu_sys_launchprogressbar then skips the label.
zu_tsyslabelfunction runlabel;

} // namespace

void zu_sys_setlabelrunner(zu_tsyslabelfunction function) { runlabel = function; }

void zu_sys_setprogressbar(zu_twex *wexclass, int label, zu_tsysprogressfunction function)
{
    ptr_tsys.progressclass = wexclass;
    ptr_tsys.progresslabel = label;
    ptr_tsys.progressfunction = function;
}

// The two routes are independent: with both set, the script label runs first and the function
// after it, with the same text.
void zu_sys_launchprogressbar(const char *text)
{
    if (ptr_tsys.progressclass != nullptr && runlabel != nullptr)
        runlabel(ptr_tsys.progressclass, ptr_tsys.progresslabel, text);
    if (ptr_tsys.progressfunction != nullptr) ptr_tsys.progressfunction(text);
}

// Going from 10 to 12 fraction bits multiplies by 4: 1.0 is 1024 in one form and 4096 in the
// other. The shift is done unsigned so that negative values are well defined.
int zu_sys_fixed16tofixed32(int a) { return (int)((uint32_t)a << 2); }
int zu_sys_fixed32tofixed16(int a) { return narrow16(a >> 2); }
int zu_sys_floattofixed16(float x) { return narrow16(zu_ftoi(x * 1024.0f)); }
float zu_sys_fixed16tofloat(int a) { return (float)a * (1.0f / 1024.0f); }
int zu_sys_inttofixed16(int a) { return narrow16((int32_t)((uint32_t)a << 10)); }
// The shift rounds down, not toward zero: -1536, which is -1.5, gives -2.
int zu_sys_fixed16toint(int a) { return a >> 10; }
int zu_sys_fixed16add(int a, int b) { return narrow16(a + b); }
int zu_sys_fixed16sub(int a, int b) { return narrow16(a - b); }
// Each operand drops 5 fraction bits first, so the product has 10 again without a wider type: 1536
// by 2048 is 48 * 64 = 3072, or 1.5 * 2 = 3. An operand from 0 to 31 counts as zero.
int zu_sys_fixed16mul(int a, int b) { return narrow16((a >> 5) * (b >> 5)); }
// The quotient is scaled after the division, so the result is a multiple of 1024, a whole number
// in 6.10.
int zu_sys_fixed16div(int a, int b) { return zu_sys_inttofixed16(zu_idiv(a, b)); }
int zu_sys_floattofixed32(float x) { return zu_ftoi(x * 4096.0f); }
float zu_sys_fixed32tofloat(int a) { return (float)a * (1.0f / 4096.0f); }
int zu_sys_inttofixed32(int a) { return (int)((uint32_t)a << 12); }
int zu_sys_fixed32toint(int a) { return a >> 12; }
int zu_sys_fixed32add(int a, int b) { return a + b; }
int zu_sys_fixed32sub(int a, int b) { return a - b; }
// As in 6.10, but 6 of the 12 fraction bits go from each side: 6144 by 8192 is 96 * 128 = 12288,
// which is 3.0.
int zu_sys_fixed32mul(int a, int b) { return (a >> 6) * (b >> 6); }
int zu_sys_fixed32div(int a, int b) { return (int)((uint32_t)zu_idiv(a, b) << 12); }

// Clearing the sign bit also turns -0.0 into 0.0.
float zu_sys_fabsolute(float x)
{
    uint32_t bits;
    memcpy(&bits, &x, 4);
    bits &= 0x7FFFFFFFu;
    memcpy(&x, &bits, 4);
    return x;
}

// Negating unsigned avoids signed overflow; INT_MIN has no positive counterpart and comes back as
// INT_MIN.
int zu_sys_iabsolute(int a) { return a >= 0 ? a : (int)(0u - (uint32_t)a); }

// Plain address arithmetic without a null test: null plus 16 gives address 16.
void *zu_sys_getaddress(void *address, int offset)
{
    return reinterpret_cast<void *>(reinterpret_cast<uintptr_t>(address) + (intptr_t)offset);
}

int zu_sys_getint8(const void *address, int offset) { return peek<int8_t>(address, offset); }
// Keeps the low byte of the value: 300 is stored as 44.
void zu_sys_setint8(void *address, int offset, int value) { poke<uint8_t>(address, offset, (uint8_t)value); }
int zu_sys_getuint8(const void *address, int offset) { return peek<uint8_t>(address, offset); }
int zu_sys_getint16(const void *address, int offset) { return peek<int16_t>(address, offset); }
void zu_sys_setint16(void *address, int offset, int value) { poke<uint16_t>(address, offset, (uint16_t)value); }
int zu_sys_getuint16(const void *address, int offset) { return peek<uint16_t>(address, offset); }
int zu_sys_getint32(const void *address, int offset) { return peek<int32_t>(address, offset); }
void zu_sys_setint32(void *address, int offset, int value) { poke<int32_t>(address, offset, value); }
uint32_t zu_sys_getuint32(const void *address, int offset) { return peek<uint32_t>(address, offset); }
// The int64 and long accessors move four bytes, as the int32 ones do, and leave the bytes after
// them alone.
int32_t zu_sys_getint64(const void *address, int offset) { return peek<int32_t>(address, offset); }
void zu_sys_setint64(void *address, int offset, int32_t value) { poke<int32_t>(address, offset, value); }
uint32_t zu_sys_getuint64(const void *address, int offset) { return peek<uint32_t>(address, offset); }
float zu_sys_getfloat32(const void *address, int offset) { return peek<float>(address, offset); }
void zu_sys_setfloat32(void *address, int offset, float value) { poke<float>(address, offset, value); }
// Reads an eight-byte double and narrows it to float, so digits beyond float precision are lost.
float zu_sys_getfloat64(const void *address, int offset) { return (float)peek<double>(address, offset); }
void zu_sys_setfloat64(void *address, int offset, float value) { poke<double>(address, offset, (double)value); }
int zu_sys_getint(const void *address, int offset) { return peek<int32_t>(address, offset); }
void zu_sys_setint(void *address, int offset, int value) { poke<int32_t>(address, offset, value); }
float zu_sys_getfloat(const void *address, int offset) { return peek<float>(address, offset); }
void zu_sys_setfloat(void *address, int offset, float value) { poke<float>(address, offset, value); }
int32_t zu_sys_getlong(const void *address, int offset) { return peek<int32_t>(address, offset); }
void zu_sys_setlong(void *address, int offset, int32_t value) { poke<int32_t>(address, offset, value); }
// A pointer cell is a 32-bit address word, four bytes wide whatever the size of a host pointer.
void *zu_sys_getvoid(const void *address, int offset) { return zu_ptr<void>(peek<uint32_t>(address, offset)); }

void zu_sys_setvoid(void *address, int offset, void *value)
{
    if (address == nullptr) return;
    poke<uint32_t>(address, offset, zu_addr32(value));
}
