// Velkoran Zu keyed scrambler: script bindings.
#include "zu_crypt.h"

#include "zu_wex.h"
#include "zu_wex_bind.h"

namespace {

// Reports name this file.
constexpr char cryptfile[] = __FILE__;

} // namespace

int zu_crypt_ginstall(zu_twex *c)
{
    ZU_WEX_BINDCHECKEDAS(c, "zu_crypt_ginstall", zu_crypt_ginstall, cryptfile);
    ZU_WEX_BIND(c, zu_crypt_encrypt);
    ZU_WEX_BIND(c, zu_crypt_decrypt);
    ZU_WEX_BIND(c, zu_crypt_generatepublickey);
    return 0;
}
