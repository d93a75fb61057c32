// Velkoran Zu compression methods: script bindings.
#include "zu_crunch.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings.

namespace {

// Reports name this file.
constexpr char crunchfile[] = __FILE__;

// The packed size is an optional fifth argument; without it the unpacker
// reads no further than any packer writes for size bytes.
int32_t zu_gcrunch_unpack(void)
{
    void *src = nullptr, *dst = nullptr;
    int32_t size = 0, method = 0, packed = 0;
    zu_wex_getargumentvoid(0, &src);
    zu_wex_getargumentvoid(1, &dst);
    zu_wex_getargumentint(2, &size);
    zu_wex_getargumentint(3, &method);
    if (zu_wex_getargumentint(4, &packed) != 0) packed = zu_crunch_getsize(size);
    if (src == nullptr || dst == nullptr) {
        zu_wextools_error(crunchfile, __LINE__);
        return 0;
    }
    uint8_t *s = static_cast<uint8_t *>(src), *d = static_cast<uint8_t *>(dst);
    int r = zu_crunch_unpack(&s, &d, size, method, packed);
    zu_wex_setargumentvoid(0, s);
    zu_wex_setargumentvoid(1, d);
    return r;
}

} // namespace

int zu_crunch_ginstall(zu_twex *wexclass)
{
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_crunch_ginstall", zu_crunch_ginstall, crunchfile);
    ZU_WEX_BIND(wexclass, zu_crunch_getsize);
    // A null source or destination is a script error; the packed size is
    // written back into argument 4.
    ZU_WEX_BINDCHECKEDAS(wexclass, "zu_crunch_pack", zu_crunch_pack, crunchfile, .handles = 0b101);
    // Declared with the four arguments scripts give; the cursors are written
    // back.
    ZU_WEX_REGISTERDECLARED(wexclass, "zu_crunch_unpack", int(void **, void **, int, int), zu_gcrunch_unpack,
                            ZU_WEX_INT);
    return 0;
}
