// Velkoran Zu keyed scrambler: script bindings.
#include "zu_crypt.h"

#include "zu_wex.h"
#include "zu_wextools.h"

namespace {

int32_t zu_gcrypt_ginstall(void)
{
    void *c = nullptr;
    zu_wex_getargumentvoid(0, &c);
    if (c == nullptr) {
        zu_wextools_error(__FILE__, __LINE__);
        return 0;
    }
    return zu_crypt_ginstall(static_cast<zu_twex *>(c));
}

} // namespace

int zu_crypt_ginstall(zu_twex *c)
{
    zu_wex_registerintfunction(c, "zu_crypt_ginstall", zu_gcrypt_ginstall);
    ZU_WEX_BIND(c, zu_crypt_encrypt);
    ZU_WEX_BIND(c, zu_crypt_decrypt);
    ZU_WEX_BIND(c, zu_crypt_generatepublickey);
    return 0;
}
