// Level bundles and bitmaps: the bundle container's life, names cut to 63
// characters, packing and unpacking through the crunch methods with the
// bytes kept, owned data replaced; pictures replaced by name or added in
// their own materials, and the index-of rule.
#include "zu_test.h"
#include "zu_testlevel.h"

#include "zu_base.h"
#include "zu_bitmap.h"
#include "zu_lowmem.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_xarray.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using BaseBundleTest = ZuBaseTest;

// Bytes with runs and repeats, so that every method packs them smaller.
std::vector<uint8_t> pattern(int n)
{
    std::vector<uint8_t> b((size_t)n);
    // Numbers are in groups of seven: a group whose number divides by 5 is all zeros, the other
    // four hold (i * 13) % 11. So i = 35 gives group 5 and a 0, while i = 7 gives 91 % 11 = 3. The
    // values stay below 11 and repeat every 11 steps.
    for (int i = 0; i < n; i++)
        b[(size_t)i] = (uint8_t)((i / 7) % 5 == 0 ? 0 : (i * 13) % 11);
    return b;
}

// Copies the bytes into a block from the engine's allocator, because zu_base_setbundledata takes
// the block over and the bundle frees it later. A vector's own buffer could not be handed over
// like that.
uint8_t *enginecopy(const std::vector<uint8_t> &b)
{
    auto *p = static_cast<uint8_t *>(zu_mem_alloc((int)b.size()));
    memcpy(p, b.data(), b.size());
    return p;
}

zu_tbitmap *picture(const char *name, int size) { return zu_bitmap_create(name, size, size, 16); }

} // namespace

TEST_F(BaseBundleTest, ContainerComesWithTheFirstBundleAndGoesWithTheLast)
{
    EXPECT_EQ(zu_base_insertbundle(base, "a"), 0);
    EXPECT_EQ(zu_base_insertbundle(base, "b"), 1);
    EXPECT_EQ(zu_base_insertbundle(base, "c"), 2);
    EXPECT_STREQ(zu_base_getbundlename(base, 1), "b");
    // Index 0 is deleted three times: the bundles behind a deleted one move down, so the next one
    // is at 0 again.
    for (int i = 0; i < 3; i++)
        zu_base_deletebundle(base, 0);
    EXPECT_EQ(zu_base_getnbbundle(base), 0);
    EXPECT_FALSE(base->bundle);
    EXPECT_EQ(zu_base_insertbundle(base, "d"), 0);
    EXPECT_TRUE(base->bundle);
    EXPECT_EQ(zu_base_insertbundle(nullptr, "x"), -1);
    // Only "d" is left, at index 0, so index 1 is out of range: the name is null, and the deletion
    // at index 4 below changes nothing.
    EXPECT_EQ(zu_base_getbundlename(base, 1), nullptr);
    zu_base_deletebundle(base, 4);
    EXPECT_EQ(zu_base_getnbbundle(base), 1);
}

TEST_F(BaseBundleTest, NamesAndTypesKeepSixtyThreeCharacters)
{
    std::string longname(100, 'n'), longtype(200, 't');
    int i = zu_base_insertbundle(base, longname.c_str());
    // Comparing whole strings checks the length too: the name must end after 63 characters, not
    // merely begin with them.
    EXPECT_EQ(std::string(zu_base_getbundlename(base, i)), longname.substr(0, 63));
    zu_base_setbundletype(base, i, longtype.c_str());
    EXPECT_EQ(std::string(zu_base_getbundletype(base, i)), longtype.substr(0, 63));
    zu_base_setbundlename(base, i, "short");
    EXPECT_STREQ(zu_base_getbundlename(base, i), "short");
}

TEST_F(BaseBundleTest, PackingRepackingAndUnpackingKeepTheBytes)
{
    std::vector<uint8_t> plain = pattern(5000);
    int i = zu_base_insertbundle(base, "data");
    zu_base_setbundledata(base, i, enginecopy(plain), (int)plain.size());
    // The bundle is not unpacked between rounds, so from method 2 on each round starts from data
    // packed by the method before it.
    for (int method : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(method);
        zu_base_crunchbundle(base, i, method);
        EXPECT_EQ(zu_base_getbundlecrunch(base, i), method);
        // The cell is read directly because zu_base_getbundlesize reports the plain size, 5000,
        // even while the bundle is packed. The packed size is a field of the cell.
        tbundle *b = static_cast<tbundle *>(zu_xarray_getcell(base->bundle.get(), i, 0));
        EXPECT_LT(b->packedsize, (int)plain.size());
        EXPECT_EQ(zu_base_getbundlesize(base, i), (int)plain.size());
        // Asking for the same method again packs nothing.
        uint8_t *packed = b->data.get();
        zu_base_crunchbundle(base, i, method);
        // An unchanged block address shows that the second call left the packed data in place.
        EXPECT_EQ(b->data.get(), packed);
    }
    // Method 3, then 5: unpacked and packed again; the pointer gives the
    // plain bytes and leaves the bundle plain.
    zu_base_crunchbundle(base, i, 3);
    zu_base_crunchbundle(base, i, 5);
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 5);
    uint8_t *p = zu_base_getbundlepointer(base, i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(p, p + plain.size()), plain);
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 0);
    // Method 0 is the other way to unpack: it leaves the bundle plain without handing out a
    // pointer. The pointer is then fetched afresh, since packing may have put the data in another
    // block.
    zu_base_crunchbundle(base, i, 2);
    zu_base_crunchbundle(base, i, 0);
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 0);
    p = zu_base_getbundlepointer(base, i);
    EXPECT_EQ(std::vector<uint8_t>(p, p + plain.size()), plain);
}

TEST_F(BaseBundleTest, EmptyBundlesAreNeverPackedAndDataIsReplacedNotLeaked)
{
    // Counted before the first insertion, so the comparison at the end covers the bundle container
    // as well as the data blocks.
    int before = zu_lowmem_getnbusedblock();
    int i = zu_base_insertbundle(base, "empty");
    // With no data there is nothing to pack, and the method stays 0 instead of becoming 3.
    zu_base_crunchbundle(base, i, 3);
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 0);
    zu_base_setbundledata(base, i, enginecopy(pattern(100)), 100);
    zu_base_crunchbundle(base, i, 4);
    // New data replaces packed data: plain again, the old block freed.
    zu_base_setbundledata(base, i, enginecopy(pattern(10)), 10);
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 0);
    EXPECT_EQ(zu_base_getbundlesize(base, i), 10);
    zu_base_insertbundle(base, "second");
    zu_base_setbundledata(base, 1, enginecopy(pattern(64)), 64);
    // Frees both bundles with their data and the container in one call; a block left behind by any
    // of the replacements above would also show in the count.
    zu_base_freebundle(base);
    EXPECT_EQ(zu_base_getnbbundle(base), 0);
    EXPECT_EQ(zu_lowmem_getnbusedblock(), before);
}

TEST_F(BaseBundleTest, DamagedPackedDataGivesNoPointer)
{
    int i = zu_base_insertbundle(base, "broken");
    std::vector<uint8_t> junk(16, 0xff);
    // The size is the plain size the bundle claims, 4000, though the block holds 16 bytes. Until
    // method and packedsize are set below, the bundle must not be read or packed, as it would
    // count as 4000 plain bytes.
    zu_base_setbundledata(base, i, enginecopy(junk), 4000);
    tbundle *b = static_cast<tbundle *>(zu_xarray_getcell(base->bundle.get(), i, 0));
    // As a file could leave it: method 4 over bytes that are no stream.
    b->method = 4;
    b->packedsize = 16;
    EXPECT_EQ(zu_base_getbundlepointer(base, i), nullptr);
    // A failed unpacking leaves the method as it was, so the bundle is not mistaken for a plain
    // one.
    EXPECT_EQ(zu_base_getbundlecrunch(base, i), 4);
}

TEST_F(BaseBundleTest, BitmapsReplaceByNameInAnyCase)
{
    zu_tbitmap *stone = picture("Stone", 4), *grass = picture("grass", 4);
    zu_base_insertbitmap(base, stone);
    zu_base_insertbitmap(base, grass);
    ASSERT_EQ(zu_base_getnbbitmap(base), 2);
    // Kept to show later that replacing a picture keeps its material: code holding the material
    // pointer then sees the new picture without looking it up again.
    zu_tmaterial3d *m = zu_base_getindexedbitmapmaterial3d(base, 0);
    // Mipmapping is off for the level's own pictures.
    EXPECT_NE(m->flags & ZU_MATERIAL3D_NOMIPMAP, 0);
    zu_tbitmap *again = picture("STONE", 8);
    zu_base_insertbitmap(base, again);
    // "STONE" matches "Stone", so the new picture takes slot 0 and the count stays 2; a
    // case-sensitive match would have made it 3.
    EXPECT_EQ(zu_base_getnbbitmap(base), 2);
    EXPECT_EQ(zu_base_getindexedbitmapmaterial3d(base, 0), m);
    EXPECT_EQ(zu_base_getindexedbitmap(base, 0), again);
    EXPECT_EQ(zu_base_getnamedbitmap(base, "stone"), again);
    EXPECT_EQ(zu_base_getnamedbitmapmaterial3d(base, "GRASS"), zu_base_getindexedbitmapmaterial3d(base, 1));
    EXPECT_EQ(zu_base_getbitmapindex(base, grass), 1);
    EXPECT_EQ(zu_base_getbitmapmaterial3dindex(base, m), 0);
    // Not the base's: 0, like the first.
    zu_tbitmap *other = picture("other", 2);
    // A result of 0 therefore does not prove that the picture is in the base. The lookup by name
    // tells the two cases apart, as it gives null for a missing one.
    EXPECT_EQ(zu_base_getbitmapindex(base, other), 0);
    EXPECT_EQ(zu_base_getnamedbitmap(base, "other"), nullptr);
    // This picture was never inserted, so the test still owns it and has to free it.
    zu_bitmap_free(other);
    // Deleting slot 0 moves grass from index 1 to 0, so indices held from before a deletion no
    // longer fit.
    zu_base_deletebitmap(base, 0);
    EXPECT_EQ(zu_base_getindexedbitmap(base, 0), grass);
    EXPECT_EQ(zu_base_getindexedbitmap(base, 1), nullptr);
    zu_base_freebitmap(base);
    EXPECT_EQ(zu_base_getnbbitmap(base), 0);
}
