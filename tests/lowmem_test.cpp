// Memory manager: layout numbers, split and merge, resizing, debug checks,
// fatal reports.
#include "zu_test.h"

#include "zu_lowmem.h"
#include "zu_mem.h"

#include <cstring>

namespace {

struct LowmemTest : ::testing::Test {
    void SetUp() override
    {
        zu_sys_setdebugmode(1);
        zu_lowmem_init(0x100000);
    }
    void TearDown() override { zu_lowmem_reset(); }
};

void *alloc(int size) { return zu_lowmem_allocdebug(size, __FILE__, __LINE__); }
void release(void *p) { zu_lowmem_deallocdebug(p, __FILE__, __LINE__); }

TEST(LowmemUninitialised, ReportsFixedFigures)
{
    zu_lowmem_init(0);
    EXPECT_EQ(zu_lowmem_gettotal(), 8000000u);
    EXPECT_EQ(zu_lowmem_getfree(), 8000000u);
    EXPECT_EQ(zu_lowmem_getlargest(), 8000000u);
    EXPECT_EQ(zu_lowmem_getused(), 0u);
    EXPECT_EQ(zu_lowmem_getblockid(0), -1);
    EXPECT_EQ(zu_lowmem_getline(0), -1);
    EXPECT_EQ(zu_lowmem_getblockline(0), 0);
    EXPECT_EQ(zu_lowmem_getsize("x"), 0);
    // Before initialisation blocks come straight from the driver, filled.
    uint8_t *p = static_cast<uint8_t *>(alloc(10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0x88);
    EXPECT_EQ(p[9], 0x88);
    release(p);
}

TEST_F(LowmemTest, FreshHeapFigures)
{
    EXPECT_EQ(zu_lowmem_getnbheap(), 1);
    EXPECT_EQ(zu_lowmem_gettotal(), 1048576u);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
    EXPECT_EQ(zu_lowmem_getlargest(), 1048504u);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), 0);
    EXPECT_EQ(zu_lowmem_getmaxused(), 72u);
}

TEST_F(LowmemTest, OneByteBlock)
{
    void *p = alloc(1);
    EXPECT_EQ(zu_lowmem_getsize(p), 4);
    EXPECT_EQ(zu_lowmem_getused(), 108u);
    EXPECT_EQ(zu_lowmem_getblocksize(0), 56u);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u - 56u);
    release(p);
    EXPECT_EQ(zu_lowmem_getfree(), 1048556u);
    EXPECT_EQ(zu_lowmem_getnbfreeblock(), 1);
}
} // namespace
