// The engine's identity: version number, name and startup directory, the
// in-program pack's place, and their bindings.
#include "zu_test.h"

#include "zu_velkoran.h"

#include <cstring>

namespace {

using VelkoranIdentityTest = ZuDriverTest;

TEST_F(VelkoranIdentityTest, VersionAndEmptyTextsBeforeInstall)
{
    // An install earlier in the same process leaves its texts behind: start
    // from the record a fresh process has, and put them back afterwards.
    tvelkoran kept = ptr_tvelkoran;
    ptr_tvelkoran.name[0] = 0;
    ptr_tvelkoran.startupdirectory[0] = 0;
    EXPECT_EQ(zu_velkoran_getversion(), 6481);
    EXPECT_STREQ(zu_velkoran_getname(), "");
    EXPECT_STREQ(zu_velkoran_getstartupdirectory(), "");
    EXPECT_EQ(zu_velkoran_getname(), ptr_tvelkoran.name);
    EXPECT_EQ(zu_velkoran_getstartupdirectory(), ptr_tvelkoran.startupdirectory);
    // What the kernel's install puts there is what the operations give.
    strcpy(ptr_tvelkoran.name, ZU_VELKORAN_NAME);
    EXPECT_STREQ(zu_velkoran_getname(), "Velkoran Zu v2.0 alpha (v1.9.51.2010.03.16)");
    EXPECT_EQ(zu_velkoran_getversion(), 6481);
    ptr_tvelkoran = kept;
}

TEST_F(VelkoranIdentityTest, InProgramPack)
{
    EXPECT_EQ(zu_velkoran_getfilebuffersize(), 281411);
    const uint8_t *p = static_cast<const uint8_t *>(zu_velkoran_getfilebufferpointer());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(zu_velkoran_getfilebufferpointer(), p); // one place for the whole run
    volatile uint8_t last = p[281410];
    (void)last;
}

TEST_F(VelkoranIdentityTest, Bindings)
{
    struct {
        const char *op;
        int32_t want;
    } ints[] = {{"zu_velkoran_getversion", 6481}, {"zu_velkoran_getfilebuffersize", 281411}};
    for (auto &t : ints) {
        zu_twex *c = zu_testcall("game", t.op, {});
        zu_velkoran_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), t.want) << t.op;
        zu_wex_free(c);
    }
    struct {
        const char *op;
        const void *want;
    } pointers[] = {{"zu_velkoran_getname", ptr_tvelkoran.name},
                    {"zu_velkoran_getstartupdirectory", ptr_tvelkoran.startupdirectory},
                    {"zu_velkoran_getfilebufferpointer", zu_velkoran_getfilebufferpointer()}};
    for (auto &t : pointers) {
        zu_twex *c = zu_testcall("game", t.op, {});
        zu_velkoran_ginstall(c);
        zu_wex_callengine(c, 0);
        EXPECT_EQ(zu_wex_getvariablearesult(), t.want) << t.op;
        zu_wex_free(c);
    }
}

} // namespace
