// Velkoran Zu network wrapper.
#include "zu_network.h"

#include "zu_crunch.h"
#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_sys.h"

#include <cstring>

namespace {

const tnetworkdriver devicecalls = {
    zu_driver_networkinstall,       zu_driver_networkuninstall,
    zu_driver_networkisenabled,     zu_driver_networkserverconnect,
    zu_driver_networkclientconnect, zu_driver_networkdisconnect,
    zu_driver_networkread,          zu_driver_networkwrite,
    zu_driver_networkgetstatus,     zu_driver_sleep,
};

const tnetworkdriver &calls() { return ptr_tnetwork.driver; }

// Moves size bytes once, or, with block set, until all of them have gone,
// waiting 100 ms after every call that moved nothing and giving up as soon
// as the connection is down. A driver error (a negative count) ends the
// transfer with 0 rather than passing for success. A driver that claims to
// have moved more than it was asked for is believed no further than size.
int transfer(void *handle, uint8_t *buffer, int size, int block, bool reading)
{
    if (calls().getstatus(handle) == 0) return 0;
    if (size <= 0 || buffer == nullptr) return 0;
    auto once = [&](int done) {
        int r = reading ? calls().read(handle, buffer + done, size - done)
                        : calls().write(handle, buffer + done, size - done);
        return r < size - done ? r : size - done;
    };
    if (block == 0) return once(0);
    int done = 0;
    for (;;) {
        int r = once(done);
        if (r < 0) return 0;
        if (r > 0) {
            done += r;
            if (done == size) return size;
            continue;
        }
        if (calls().getstatus(handle) == 0) return 0;
        calls().sleep(100);
    }
}

// Reads an n-byte little-endian value; bytes that did not come read as 0.
int readvalue(void *handle, uint8_t *bytes, int n, int block)
{
    memset(bytes, 0, (size_t)n);
    int r = zu_network_read(handle, bytes, n, block);
    zu_sys_invertdata(bytes, n);
    return r;
}

int writevalue(void *handle, uint8_t *bytes, int n, int block)
{
    zu_sys_invertdata(bytes, n);
    return zu_network_write(handle, bytes, n, block);
}

// The methods a data block may be packed with.
bool packable(int pack) { return pack >= zu_crunch_typestore && pack <= zu_crunch_typelzsshuffman; }

} // namespace

tnetwork ptr_tnetwork = {devicecalls};

void zu_network_setdriver(const tnetworkdriver *driver) { ptr_tnetwork.driver = driver ? *driver : devicecalls; }

void zu_network_install(void) { calls().install(); }
void zu_network_uninstall(void) { calls().uninstall(); }
int zu_network_isenabled(void) { return calls().isenabled(); }
void *zu_network_serverconnect(const char *address) { return calls().serverconnect(address); }
void *zu_network_clientconnect(const char *address) { return calls().clientconnect(address); }
void zu_network_disconnect(void *handle) { calls().disconnect(handle); }
int zu_network_getstatus(void *handle) { return calls().getstatus(handle); }

int zu_network_read(void *handle, void *buffer, int size, int block)
{
    return transfer(handle, static_cast<uint8_t *>(buffer), size, block, true);
}

int zu_network_write(void *handle, const void *buffer, int size, int block)
{
    return transfer(handle, const_cast<uint8_t *>(static_cast<const uint8_t *>(buffer)), size, block, false);
}

// The sizes travel separately and may come from the peer; size is what the
// destination holds. Unpacked data must be exactly that size, and a packed
// size that no packer could have made for size bytes is refused, both
// before anything is read or allocated; a damaged stream fails rather than
// passing for a block.
int zu_network_readdata(void *handle, int packedsize, int size, void *pointer, int pack, int block)
{
    if (pointer == nullptr || packedsize < 0 || size < 0 || !packable(pack)) return 0;
    if (pack == zu_crunch_typestore) {
        if (packedsize != size) return 0;
        return zu_network_read(handle, pointer, packedsize, block);
    }
    if ((int64_t)packedsize > 2 * (int64_t)size + 65536) return 0;
    if (packedsize == 0) return 0;
    uint8_t *packed = static_cast<uint8_t *>(zu_mem_alloc(packedsize));
    int result = 0;
    // Only a whole block is unpacked: a read cut short leaves nothing to
    // unpack from.
    int got = zu_network_read(handle, packed, packedsize, block);
    if (got == packedsize && zu_network_getstatus(handle) != 0) {
        uint8_t *src = packed, *dst = static_cast<uint8_t *>(pointer);
        if (zu_crunch_unpack(&src, &dst, size, pack, packedsize) == 0) result = packedsize;
    }
    zu_mem_dealloc(packed);
    return result;
}

int zu_network_writedata(void *handle, int size, const void *pointer, int pack, int block)
{
    if (pointer == nullptr || size < 0 || !packable(pack)) return 0;
    if (pack == zu_crunch_typestore) return zu_network_write(handle, pointer, size, block);
    if (size > (INT32_MAX - 65536) / 2) return 0;
    uint8_t *packed = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(size)));
    int n = size;
    zu_crunch_pack(static_cast<const uint8_t *>(pointer), nullptr, packed, 0, &n, pack);
    int result = zu_network_write(handle, packed, n, block);
    zu_mem_dealloc(packed);
    return result;
}

int zu_network_readint8(void *handle, int *value, int block)
{
    uint8_t b[1];
    int r = readvalue(handle, b, 1, block);
    *value = r > 0 ? (int8_t)b[0] : 0;
    return r;
}

int zu_network_readuint8(void *handle, int *value, int block)
{
    uint8_t b[1];
    int r = readvalue(handle, b, 1, block);
    *value = r > 0 ? b[0] : 0;
    return r;
}

int zu_network_writeint8(void *handle, int value, int block)
{
    uint8_t b[1] = {(uint8_t)value};
    return writevalue(handle, b, 1, block);
}

int zu_network_readint16(void *handle, int *value, int block)
{
    uint8_t b[2];
    int r = readvalue(handle, b, 2, block);
    *value = r > 0 ? (int16_t)(b[0] | b[1] << 8) : 0;
    return r;
}

int zu_network_readuint16(void *handle, int *value, int block)
{
    uint8_t b[2];
    int r = readvalue(handle, b, 2, block);
    *value = r > 0 ? (uint16_t)(b[0] | b[1] << 8) : 0;
    return r;
}

int zu_network_writeint16(void *handle, int value, int block)
{
    uint8_t b[2] = {(uint8_t)value, (uint8_t)(value >> 8)};
    return writevalue(handle, b, 2, block);
}

namespace {

int read32(void *handle, uint32_t *value, int block)
{
    uint8_t b[4];
    int r = readvalue(handle, b, 4, block);
    *value = r > 0 ? (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24 : 0;
    return r;
}

int write32(void *handle, uint32_t value, int block)
{
    uint8_t b[4] = {(uint8_t)value, (uint8_t)(value >> 8), (uint8_t)(value >> 16), (uint8_t)(value >> 24)};
    return writevalue(handle, b, 4, block);
}

} // namespace

int zu_network_readint(void *handle, int *value, int block)
{
    uint32_t v;
    int r = read32(handle, &v, block);
    *value = (int32_t)v;
    return r;
}

int zu_network_writeint(void *handle, int value, int block) { return write32(handle, (uint32_t)value, block); }

int zu_network_readfloat(void *handle, float *value, int block)
{
    uint32_t v;
    int r = read32(handle, &v, block);
    memcpy(value, &v, 4);
    return r;
}

int zu_network_writefloat(void *handle, float value, int block)
{
    uint32_t v;
    memcpy(&v, &value, 4);
    return write32(handle, v, block);
}

int zu_network_readlong(void *handle, uint32_t *value, int block) { return read32(handle, value, block); }
int zu_network_writelong(void *handle, uint32_t value, int block) { return write32(handle, value, block); }

int zu_network_readvoid(void *handle, void **value, int block)
{
    uint32_t v;
    int r = read32(handle, &v, block);
    *value = zu_ptr<void>(v);
    return r;
}

int zu_network_writevoid(void *handle, void *value, int block) { return write32(handle, zu_addr32(value), block); }

// A string travels as its length L (text + terminator) and the L bytes.
// A length from the peer that the 512-byte string cannot hold is refused
// without reading further; what did come is always terminated.
int zu_network_readstring(void *handle, char *value, int block)
{
    int length = 0;
    int total = zu_network_readint(handle, &length, block);
    value[0] = 0;
    if (total == 0 || length < 1 || length > ZU_STRSIZE) return 0;
    int r = zu_network_read(handle, value, length, block);
    if (r <= 0) {
        value[0] = 0;
        return 0;
    }
    value[length - 1] = 0;
    if (r < length) value[r] = 0;
    return total + r;
}

int zu_network_writestring(void *handle, const char *value, int block)
{
    tstr text;
    size_t n = strnlen(value, ZU_STRSIZE - 1);
    memcpy(text, value, n);
    text[n] = 0;
    int length = (int)n + 1;
    int total = zu_network_writeint(handle, length, block);
    if (total != 0) total += zu_network_write(handle, text, length, block);
    return total == 4 ? 0 : total;
}
