// Expressions that mix engine and script calls with the lowering's
// temporaries, compiled through the script tools and run traced and
// untraced. The language has no operator precedence: a sequence runs from
// left to right, so «n - f(b) * 1000» is (n - f(b)) * 1000, and a group
// gives the other order.
#include "zu_testobj3d.h"
#include "zu_testwex.h"

#include <string>
#include <vector>

namespace {

using WexExpressionTest = ZuWithWexTools<ZuObj3dTest>;

TEST_F(WexExpressionTest, CallsAmongTemporariesRunFromLeftToRight)
{
    // 2 faces on 5 points: F = 2, P = 5.
    zu_tobj3d *o = newobject(0, 0, 0);
    for (int i = 0; i < 5; i++)
        zu_obj3d_insertpoint(o, (float)i, 0.0f, (float)(i * i));
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_insertface(o, 1, 2, 3);
    const std::string address = std::to_string(zu_addr32(o));
    struct tcase {
        const char *statement;
        int32_t expected;
    };
    const tcase cases[] = {
        {"n = n - zu_obj3d_getnbface(b) * 1000 - zu_obj3d_getnbpoint(b)", (100000 - 2) * 1000 - 5},
        {"n = n - (zu_obj3d_getnbface(b) * 1000) - zu_obj3d_getnbpoint(b)", 100000 - 2 * 1000 - 5},
        {"n = zu_obj3d_getnbpoint(b) - n + zu_obj3d_getnbface(b) * 3", (5 - 100000 + 2) * 3},
        // A script function saves the enclosing temporaries around its call.
        {"n = n - twice(zu_obj3d_getnbface(b)) * 1000 - zu_obj3d_getnbpoint(b)", (100000 - 4) * 1000 - 5},
        {"n = n - zu_obj3d_getnbpoint(b) - twice(zu_obj3d_getnbface(b) + twice(1))", 100000 - 5 - 8},
    };
    for (int mode : {0, 1}) {
        zu_sys_setdebugmode(mode);
        for (const tcase &k : cases) {
            for (const char *type : {"long", "zu_tobj3d"}) {
                // At the top level, and inside a function whose locals
                // take registers of their own.
                EXPECT_EQ(zu_testrunwexfile({"declarefunction int,twice,int,x", "dim n,int",
                                             std::string("dim b,") + type, "b = " + address, "n = 100000", k.statement,
                                             "end n", "function twice,x", "x = x * 2", "return x", "endfunction"}),
                          k.expected)
                    << k.statement << " debug mode " << mode << " " << type;
                EXPECT_EQ(zu_testrunwexfile({"declarefunction int,twice,int,x", "declarefunction int,f,int,m",
                                             "dim r,int", "r = f(100000)", "end r", "function twice,x", "x = x * 2",
                                             "return x", "endfunction", "function f,m", "dim n,int",
                                             std::string("dim b,") + type, "b = " + address, "n = m", k.statement,
                                             "return n", "endfunction"}),
                          k.expected)
                    << k.statement << " in a function, debug mode " << mode << " " << type;
            }
        }
    }
}

} // namespace
