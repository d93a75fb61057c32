// Velkoran Zu system services: debug mode, command line, random numbers,
// CRC-32 step, frame time, temporary names, log switch, pack level,
// assertions, fixed point, peek and poke, progress callback.
#pragma once

#include "zu_types.h"

// Declares the shared service state and the functions that work on it, along with the CRC step as
// an inline function. Callers go through the functions, though the state struct, the random state
// and the tables are also visible as globals. Two callbacks link the services to the rest of the
// program: one runs a script label and the other receives progress text. The cell accessors come
// both as functions and as macro lists, from which a module can generate its own set.
struct zu_twex;
struct zu_tfield;

// The version every stored object carries in its VERS chunk; readers
// compare it with their formats' thresholds.
#define ZU_SYS_VERSION 6481

// Receives the text handed to zu_sys_launchprogressbar, passed on as it came, null included.
typedef void (*zu_tsysprogressfunction)(const char *text);

// One instance exists, ptr_tsys. zu_sys_install clears every field but the command line, so a new
// field starts at zero after it, and a value that must outlast the install has to be saved there
// or kept outside.
struct tsys {
    int32_t flags; // bit 1: console log enabled
    // Zero makes zu_sys_assert print its report and return, without a box or a wait. The install
    // sets it to 1.
    int32_t debugmode;
    // Holds up to 511 characters and the zero byte; zu_sys_getcommandline returns this buffer
    // itself, so a later set changes what an earlier caller sees.
    tstr commandline;
    // Milliseconds as an integer; zero means the driver's timer is used.
    int32_t forcedtimer;
    // Borrowed: these functions store and use the pointer but do not free it. Log and pack
    // settings are written to whichever field is current.
    zu_tfield *field;
    // Null turns the script route of the progress bar off, and progresslabel is then not used.
    zu_twex *progressclass;
    int32_t progresslabel;
    zu_tsysprogressfunction progressfunction;
};

// A mask for bit 1, not a bit number. Switching the log on or off leaves the other bits of flags
// as they were.
#define ZU_SYS_LOGENABLED 2

extern tsys ptr_tsys;
// The generator's entire state, and also the last number returned: passing that number to
// zu_sys_initrandom resumes the sequence from there.
extern uint32_t zu_sys_random;
// The four tables are indexed by one byte of the state each. They are writable, and changing an
// entry changes every sequence that reaches it.
extern uint32_t zu_sys_randomtable0[256];
extern uint32_t zu_sys_randomtable1[256];
extern uint32_t zu_sys_randomtable2[256];
extern uint32_t zu_sys_randomtable3[256];
extern const uint32_t zu_sys_crctable[256];
// Number for the next temporary name, used by both name makers and advanced by one on each call.
extern int32_t zu_sys_filetmp;

int zu_sys_ginstall(zu_twex *wexclass);
void zu_sys_install(void);
void zu_sys_uninstall(void);
void zu_sys_setcommandline(const char *text);
char *zu_sys_getcommandline(void);
int zu_sys_getdebugmode(void);
void zu_sys_setdebugmode(int mode);
zu_tfield *zu_sys_getfield(void);
void zu_sys_setfield(zu_tfield *field);

void *zu_sys_invertdata(void *data, int length);
void zu_sys_forceinvertdata(void *data, int length);

// The same seed gives the same sequence, since a draw depends on nothing but the state and the
// tables.
void zu_sys_initrandom(int seed);
int zu_sys_getrandom(void);
int zu_sys_getsegmentrandom(int a, int b);

// Adds one byte to a running CRC. The starting value and the final inversion are the caller's:
// standard CRC-32 starts from 0xFFFFFFFF and inverts the result. From that start, byte 0xFF picks
// entry 0, which is zero, and leaves 0x00FFFFFF.
inline uint32_t zu_sys_getcrc(uint32_t crc, uint8_t byte) { return zu_sys_crctable[(crc ^ byte) & 255] ^ (crc >> 8); }

void zu_sys_forcetimer(float ms);
int zu_sys_gettimer(void);

// Needs a buffer of 512 bytes; null is accepted and still uses up a number.
void zu_sys_getfiletmp(char *out);
void zu_sys_getnametmp(char *out);

void zu_sys_enablelog(void);
void zu_sys_disablelog(void);
int zu_sys_islogenabled(void);
void zu_sys_clearlog(void);

int zu_sys_getpack(void);
void zu_sys_setpack(int level);

void zu_sys_assert(const char *message, const char *file, int line);

// Runs a script label of a class with a text argument: the progress bar's
// way into the script machine, set by the kernel's install.
typedef void (*zu_tsyslabelfunction)(zu_twex *wexclass, int label, const char *text);
void zu_sys_setlabelrunner(zu_tsyslabelfunction function);
// Replaces class, label and function together, so a null class with a null function switches
// progress reports off.
void zu_sys_setprogressbar(zu_twex *wexclass, int label, zu_tsysprogressfunction function);
void zu_sys_launchprogressbar(const char *text);

// Fixed point: 6.10 (fixed16, narrowed to 16 bits) and 20.12 (fixed32).
int zu_sys_fixed16tofixed32(int a);
int zu_sys_fixed32tofixed16(int a);
// Narrowed results run from -65536 to 65535. To fit a signed 16-bit cell a value must lie from -32
// up to just under 32.
int zu_sys_floattofixed16(float x);
float zu_sys_fixed16tofloat(int a);
// From 64 on the narrowing drops the high bits: 63 gives 64512, but 64 gives 0.
int zu_sys_inttofixed16(int a);
int zu_sys_fixed16toint(int a);
int zu_sys_fixed16add(int a, int b);
int zu_sys_fixed16sub(int a, int b);
int zu_sys_fixed16mul(int a, int b);
int zu_sys_fixed16div(int a, int b);
int zu_sys_floattofixed32(float x);
float zu_sys_fixed32tofloat(int a);
int zu_sys_inttofixed32(int a);
int zu_sys_fixed32toint(int a);
// Unlike the 6.10 sum, this one is not narrowed.
int zu_sys_fixed32add(int a, int b);
int zu_sys_fixed32sub(int a, int b);
int zu_sys_fixed32mul(int a, int b);
int zu_sys_fixed32div(int a, int b);
float zu_sys_fabsolute(float x);
int zu_sys_iabsolute(int a);
void *zu_sys_getaddress(void *address, int offset);

// Peek and poke at address + offset; null reads 0 and writes nothing.
int zu_sys_getint8(const void *address, int offset);
// Serves unsigned cells too, as the stored bits are the same: 200 reads back as -56 through
// zu_sys_getint8 and as 200 through zu_sys_getuint8.
void zu_sys_setint8(void *address, int offset, int value);
int zu_sys_getuint8(const void *address, int offset);
int zu_sys_getint16(const void *address, int offset);
void zu_sys_setint16(void *address, int offset, int value);
int zu_sys_getuint16(const void *address, int offset);
int zu_sys_getint32(const void *address, int offset);
void zu_sys_setint32(void *address, int offset, int value);
uint32_t zu_sys_getuint32(const void *address, int offset);
int32_t zu_sys_getint64(const void *address, int offset);
void zu_sys_setint64(void *address, int offset, int32_t value);
uint32_t zu_sys_getuint64(const void *address, int offset);
float zu_sys_getfloat32(const void *address, int offset);
void zu_sys_setfloat32(void *address, int offset, float value);
float zu_sys_getfloat64(const void *address, int offset);
// Writes eight bytes, widening the float to a double, so the cell needs that much room.
void zu_sys_setfloat64(void *address, int offset, float value);
int zu_sys_getint(const void *address, int offset);
void zu_sys_setint(void *address, int offset, int value);
float zu_sys_getfloat(const void *address, int offset);
void zu_sys_setfloat(void *address, int offset, float value);
int32_t zu_sys_getlong(const void *address, int offset);
void zu_sys_setlong(void *address, int offset, int32_t value);
void *zu_sys_getvoid(const void *address, int offset);
void zu_sys_setvoid(void *address, int offset, void *value);

// The typed cell accessors above, for modules that offer one accessor per
// stored type: M(value type, type word, peek or poke).
#define ZU_SYS_TYPEDGETS(M)                                                                                            \
    M(int, int8, zu_sys_getint8)                                                                                       \
    M(int, uint8, zu_sys_getuint8)                                                                                     \
    M(int, int16, zu_sys_getint16)                                                                                     \
    M(int, uint16, zu_sys_getuint16)                                                                                   \
    M(int, int32, zu_sys_getint32)                                                                                     \
    M(uint32_t, uint32, zu_sys_getuint32)                                                                              \
    M(int32_t, int64, zu_sys_getint64)                                                                                 \
    M(uint32_t, uint64, zu_sys_getuint64)                                                                              \
    M(float, float32, zu_sys_getfloat32)                                                                               \
    M(float, float64, zu_sys_getfloat64)                                                                               \
    M(int, int, zu_sys_getint)                                                                                         \
    M(float, float, zu_sys_getfloat)                                                                                   \
    M(int32_t, long, zu_sys_getlong)                                                                                   \
    M(void *, void, zu_sys_getvoid)
// Has no unsigned rows, because the signed setters store the same bits. A row added here appears
// in every module that expands the list.
#define ZU_SYS_TYPEDSETS(M)                                                                                            \
    M(int, int8, zu_sys_setint8)                                                                                       \
    M(int, int16, zu_sys_setint16)                                                                                     \
    M(int, int32, zu_sys_setint32)                                                                                     \
    M(int32_t, int64, zu_sys_setint64)                                                                                 \
    M(float, float32, zu_sys_setfloat32)                                                                               \
    M(float, float64, zu_sys_setfloat64)                                                                               \
    M(int, int, zu_sys_setint)                                                                                         \
    M(float, float, zu_sys_setfloat)                                                                                   \
    M(int32_t, long, zu_sys_setlong)                                                                                   \
    M(void *, void, zu_sys_setvoid)
