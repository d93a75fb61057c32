// Velkoran Zu compression methods: script bindings.
#include "zu_crunch.h"

#include "zu_wex.h"
#include "zu_wextools.h"

// ---------------------------------------------------------------------------
// Script bindings.

namespace {

int32_t zu_gcrunch_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_crunch_ginstall(static_cast<zu_twex *>(c));
}

int32_t zu_gcrunch_getsize(void)
{
    int32_t size = 0;
    zu_wex_getargumentint(0, &size);
    return zu_crunch_getsize(size);
}

int32_t zu_gcrunch_pack(void)
{
    void *src = nullptr, *cmp = nullptr, *dst = nullptr;
    int32_t start = 0, size = 0, method = 0;
    zu_wex_getargumentvoid(0, &src);
    zu_wex_getargumentvoid(1, &cmp);
    zu_wex_getargumentvoid(2, &dst);
    zu_wex_getargumentint(3, &start);
    zu_wex_getargumentint(4, &size);
    zu_wex_getargumentint(5, &method);
    if (src == nullptr || dst == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    zu_crunch_pack(static_cast<uint8_t *>(src), static_cast<uint8_t *>(cmp), static_cast<uint8_t *>(dst), start, &size,
                   method);
    zu_wex_setargumentint(4, size);
    return 0;
}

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
        zu_wextools_error(__FILE__, __LINE__);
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
    zu_wex_registerintfunction(wexclass, "zu_crunch_ginstall", zu_gcrunch_ginstall);
    zu_wex_registerintfunction(wexclass, "zu_crunch_getsize", zu_gcrunch_getsize);
    zu_wex_registerintfunction(wexclass, "zu_crunch_pack", zu_gcrunch_pack);
    zu_wex_registerintfunction(wexclass, "zu_crunch_unpack", zu_gcrunch_unpack);
    return 0;
}
