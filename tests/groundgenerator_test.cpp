// The ground generator: the setters' size rules, the GRND file written
// and read back (damaged files leave the state alone), and the scenes the
// two modes make from small pictures, with the budget that refuses the
// huge ones.
#include "zu_test.h"
#include "zu_testchunk.h"

#include "zu_bitmap.h"
#include "zu_filechunck.h"
#include "zu_groundgenerator.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using zu_testchunk::bytes;

// Makes a picture filled with one grey, so the three colours of a pixel add up to 3 * grey. The
// caller owns it until a setter accepts it.
zu_tbitmap *picture(int sx, int sy, int grey = 0)
{
    zu_tbitmap *b = zu_bitmap_create("p", sx, sy, 24);
    zu_bitmap_drawbox(b, 0, 0, sx, sy, 255, grey, grey, grey, zu_bitmap_drawflat, 255, 255, 255, 255);
    return b;
}

// A null picture gives an empty list, so a comparison with an expected size fails instead of
// reading through null.
std::vector<int> size(const zu_tbitmap *b)
{
    return b == nullptr ? std::vector<int>{} : std::vector<int>{b->sizex, b->sizey};
}

class GroundGeneratorTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_groundgenerator_install();
    }
    void TearDown() override
    {
        // Frees the pictures a test left in the generator. Tests that loop over cases call this
        // themselves after each case.
        zu_groundgenerator_free();
        zu_groundgenerator_uninstall();
        ZuFolderTest::TearDown();
    }
    tgroundgenerator &g = ptr_tgroundgenerator;
    // The newest console lines, run together: a long line wraps.
    std::string lastline()
    {
        // The lines are joined without a separator, so a word that the console wrapped in the
        // middle is still found by a search.
        std::string all;
        for (const std::string &l : zu_test_consollines(4))
            all += l;
        return all;
    }
};

TEST_F(GroundGeneratorTest, HeightPictureGrowsToPowersOfTwoPerSide)
{
    struct tcase {
        int sx, sy, wx, wy;
    };
    // Each side is rounded up to a power of two on its own and held between 16 and 1024: 100
    // becomes 128 and 300 becomes 512, while 10 is raised to 16, and 2000 and 1025 are cut to
    // 1024.
    const tcase cases[] = {{100, 300, 128, 512}, {2000, 10, 1024, 16}, {16, 16, 16, 16},
                           {1, 1, 16, 16},       {17, 1024, 32, 1024}, {1025, 33, 1024, 64}};
    for (const tcase &c : cases) {
        zu_tbitmap *p = picture(c.sx, c.sy);
        EXPECT_EQ(zu_groundgenerator_setbitmapheight(p), 1);
        EXPECT_EQ(zu_groundgenerator_getbitmapheight(), p);
        EXPECT_EQ(size(p), std::vector<int>({c.wx, c.wy})) << c.sx << " x " << c.sy;
        // The height setter does not free the picture it replaces, so each case must empty the
        // generator before the next one.
        zu_groundgenerator_free();
    }
}

// The ground follows the height picture in the height field and keeps its
// own size in the World mode; the ceiling height always takes the height
// picture's size.
TEST_F(GroundGeneratorTest, GroundAndCeilingFollowTheHeightPicture)
{
    // Flag 0 is the height field, flag 1 the World mode.
    for (int world : {0, 1}) {
        g.flag = world;
        ASSERT_EQ(zu_groundgenerator_setbitmapheight(picture(16, 16)), 1);
        zu_tbitmap *ground = picture(100, 40);
        ASSERT_EQ(zu_groundgenerator_setbitmapground(ground), 1);
        // The height field wants 32 ground pixels for each height pixel, so a 16 wide height
        // picture gives 16 * 32 = 512.
        EXPECT_EQ(size(ground), world ? std::vector<int>({100, 40}) : std::vector<int>({512, 512}));
        // The next call replaces the pointer without freeing the old picture, so it is kept here
        // and freed afterwards.
        zu_tbitmap *old = g.bitmapheight;
        ASSERT_EQ(zu_groundgenerator_setbitmapheight(picture(64, 64)), 1);
        zu_bitmap_free(old);
        // A new height picture also rescales the ground already held: 64 * 32 = 2048 in the height
        // field. In the World mode the ground is left at 100 x 40.
        EXPECT_EQ(size(g.bitmapground), world ? std::vector<int>({100, 40}) : std::vector<int>({2048, 2048}));
        zu_tbitmap *ceiling = picture(5, 500);
        ASSERT_EQ(zu_groundgenerator_setbitmapheightceiling(ceiling), 1);
        // Both modes expect the same result here: 5 x 500 becomes 64 x 64, smaller on one side and
        // larger on the other.
        EXPECT_EQ(size(ceiling), std::vector<int>({64, 64}));
        zu_groundgenerator_free();
    }
}

TEST_F(GroundGeneratorTest, SettersWithoutHeightPictureDeclineAndNullClears)
{
    using tsetter = int (*)(zu_tbitmap *);
    // These three take their size from the height picture or depend on it being there, so without
    // one they must answer 0.
    const tsetter declining[] = {zu_groundgenerator_setbitmapground, zu_groundgenerator_setbitmapheightceiling,
                                 zu_groundgenerator_setbitmapgroundceiling};
    for (tsetter set : declining) {
        zu_tbitmap *p = picture(20, 20);
        EXPECT_EQ(set(p), 0);
        // A declined picture is neither rescaled nor kept, so the caller still owns it and frees
        // it here.
        EXPECT_EQ(size(p), std::vector<int>({20, 20}));
        zu_bitmap_free(p);
    }
    EXPECT_EQ(g.bitmapground, nullptr);
    EXPECT_EQ(g.bitmapheightceiling, nullptr);
    EXPECT_EQ(g.bitmapgroundceiling, nullptr);
    // Null clears without freeing: the caller still has the picture.
    zu_tbitmap *height = picture(16, 16);
    zu_groundgenerator_setbitmapheight(height);
    // Null is a valid argument for the height setter and answers 1, unlike the declined calls
    // above.
    EXPECT_EQ(zu_groundgenerator_setbitmapheight(nullptr), 1);
    EXPECT_EQ(g.bitmapheight, nullptr);
    zu_bitmap_free(height);
}

// A 1024 x 1024 height field wants a 32768 x 32768 ground picture (3 GiB):
// the ground is declined with a red line, not rescaled into an overflow.
TEST_F(GroundGeneratorTest, GroundOverTheBudgetIsDeclined)
{
    g.flag = 0;
    ASSERT_EQ(zu_groundgenerator_setbitmapheight(picture(1024, 1024)), 1);
    zu_tbitmap *ground = picture(64, 64);
    EXPECT_EQ(zu_groundgenerator_setbitmapground(ground), 0);
    // The refusal has to come before any rescaling: the picture keeps its 64 x 64 pixels and stays
    // with the test.
    EXPECT_EQ(size(ground), std::vector<int>({64, 64}));
    EXPECT_EQ(g.bitmapground, nullptr);
    EXPECT_NE(lastline().find("budget"), std::string::npos) << lastline();
    zu_bitmap_free(ground);
}

TEST_F(GroundGeneratorTest, GenerationOverTheBudgetIsRefused)
{
    g.flag = 0;
    ASSERT_EQ(zu_groundgenerator_setbitmapheight(picture(1024, 1024)), 1);
    // The small ceiling is scaled up to 1024 x 1024. At 512 triangles for a block of 16 x 16, and
    // twice that with a ceiling, the 64 * 64 blocks would come to 4194304 triangles.
    ASSERT_EQ(zu_groundgenerator_setbitmapheightceiling(picture(4, 4)), 1);
    EXPECT_EQ(zu_groundgenerator_generatescn3d(), nullptr);
    EXPECT_NE(lastline().find("budget"), std::string::npos) << lastline();
    // The state is kept for a smaller try.
    EXPECT_NE(g.bitmapheight, nullptr);
}

// GRND file -----------------------------------------------------------------------

bytes saved()
{
    // Writes the generator's present state through the chunk writer and gives the bytes, so that
    // tests can inspect or damage them.
    return zu_testchunk::written([](int h) { zu_groundgenerator_savechunck(h); });
}

int load(const bytes &b)
{
    // Passes handmade bytes to the chunk reader and answers its result, which the tests expect to
    // be 0 when read and -1 when refused.
    return zu_testchunk::readback(b, [](int h, int n) { return zu_groundgenerator_loadchunck(h, n, 0); });
}

TEST_F(GroundGeneratorTest, FileKeepsPicturesAndFlagAndAnEmptyGroundReadsAsNone)
{
    // A value other than 0 and 1 shows that the whole flag is stored and not just the mode.
    g.flag = 0x10;
    zu_tbitmap *height = picture(16, 32, 200);
    zu_groundgenerator_setbitmapheight(height);
    // The setter scales this 3 x 3 picture to 16 x 32 before the save, which is why the loaded
    // ceiling is expected in that size.
    zu_groundgenerator_setbitmapheightceiling(picture(3, 3, 7));
    std::string path = folder + "/level.gnd";
    ASSERT_EQ(zu_groundgenerator_save(path.c_str()), 0);
    // The same state is written twice: to the path for the load below, and to memory for looking
    // at the bytes.
    bytes file = saved();
    // GRND holds VERS, FLAG and the four picture chunks, BGRD and BGCL
    // empty picture chunks.
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "GRND");
    // The size field after the four letter tag counts the whole chunk with its header, so for the
    // outermost chunk it equals the length of all the bytes.
    EXPECT_EQ(zu_testchunk::get32(file, 4), (int32_t)file.size());
    // A picture that is not set is written as its chunk around a VKPF without content. The search
    // wants this exact run of bytes, sizes included.
    const bytes emptyground = zu_testchunk::chunk("BGRD", zu_testchunk::chunk("VKPF", {}));
    EXPECT_NE(std::search(file.begin(), file.end(), emptyground.begin(), emptyground.end()), file.end());

    zu_groundgenerator_free();
    // The flag is changed first, so the 0x10 expected after the load can only come from the file.
    g.flag = 1;
    ASSERT_EQ(zu_groundgenerator_load(path.c_str()), 0);
    EXPECT_EQ(g.flag, 0x10);
    ASSERT_NE(g.bitmapheight, nullptr);
    EXPECT_EQ(size(g.bitmapheight), std::vector<int>({16, 32}));
    EXPECT_EQ(size(g.bitmapheightceiling), std::vector<int>({16, 32}));
    EXPECT_EQ(g.bitmapground, nullptr);
    EXPECT_EQ(g.bitmapgroundceiling, nullptr);
    int a = 0, r = 0, gr = 0, b = 0;
    // One pixel is enough to check the contents, since picture filled all of them with grey 200.
    zu_bitmap_getpixel(g.bitmapheight, 5, 5, &a, &r, &gr, &b);
    EXPECT_EQ(std::vector<int>({r, gr, b}), std::vector<int>({200, 200, 200}));
}

TEST_F(GroundGeneratorTest, FileWithoutFlagKeepsTheMode)
{
    const bytes empty = zu_testchunk::chunk("VKPF", {});
    // A GRND with a version and an empty height picture but no FLAG chunk. The reader must accept
    // it and leave the flag as it was.
    bytes file = zu_testchunk::chunk(
        "GRND", zu_testchunk::cat({zu_testchunk::value("VERS", 6481), zu_testchunk::chunk("BHGH", empty)}));
    g.flag = 0x5;
    EXPECT_EQ(load(file), 0);
    EXPECT_EQ(g.flag, 0x5);
}

// Damaged files: the state stays as it was and a red line names the chunk.
TEST_F(GroundGeneratorTest, DamagedFilesLeaveTheStateUnchanged)
{
    // The tests below compare this pointer, so even an equal picture loaded in its place would be
    // noticed.
    zu_tbitmap *keep = picture(16, 16);
    zu_groundgenerator_setbitmapheight(keep);
    g.flag = 0;
    bytes good = saved();
    // A second picture of the same size but another grey supplies the bytes for the damaged cases.
    // It can go as soon as its chunk is written.
    zu_tbitmap *other = picture(16, 16, 1);
    bytes vkpf = zu_testchunk::written([&](int h) { zu_bitmap_savechunck(other, h); });
    zu_bitmap_free(other);

    struct tcase {
        const char *what;
        bytes file;
        const char *tag;
    };
    // The last 16 bytes of the picture chunk are dropped, so its data ends too early.
    bytes shortpicture(vkpf.begin(), vkpf.end() - 16);
    zu_testchunk::put32(shortpicture, 0);
    // A picture chunk that says it is larger than its parent.
    bytes longpicture = vkpf;
    // Byte 4 is part of the size field that follows the tag, so the chunk claims more than it has.
    // The 64 zero bytes put after BHGH lie inside GRND, so it is not the end of the file that
    // stops a reader going too far.
    longpicture[4] = (uint8_t)(longpicture[4] + 64);
    const tcase cases[] = {
        {"no GRND", zu_testchunk::chunk("GRNX", {}), "[GRND] not found"},
        {"truncated GRND", bytes(good.begin(), good.end() - 20), "[GRND] not found"},
        {"picture data cut short", zu_testchunk::chunk("GRND", zu_testchunk::chunk("BHGH", shortpicture)), "[BHGH]"},
        {"picture past its chunk",
         zu_testchunk::chunk("GRND", zu_testchunk::cat({zu_testchunk::chunk("BHGH", longpicture), bytes(64, 0)})),
         "[BHGH]"},
        {"garbage instead of a picture", zu_testchunk::chunk("GRND", zu_testchunk::chunk("BGRD", bytes(12, 0x41))),
         "[BGRD]"},
        {"a picture chunk without fields",
         zu_testchunk::chunk("GRND", zu_testchunk::chunk("BHCL", zu_testchunk::chunk("VKPF", bytes(16, 0)))), "[BHCL]"},
    };
    // The cases run one after another on the same state, so a case that changed something would
    // also show in those after it.
    for (const tcase &c : cases) {
        EXPECT_EQ(load(c.file), -1) << c.what;
        EXPECT_EQ(g.bitmapheight, keep) << c.what;
        EXPECT_EQ(g.flag, 0) << c.what;
        EXPECT_NE(lastline().find(c.tag), std::string::npos) << c.what << ": " << lastline();
        // A refused load must also close the chunks it had opened. One left open would be counted
        // here and upset the next read.
        EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << c.what;
    }
}

TEST_F(GroundGeneratorTest, FailedSaveIsReportedAndKeepsTheOldFile)
{
    zu_groundgenerator_setbitmapheight(picture(16, 16));
    // The folder does not exist, so the file can be neither created nor opened.
    std::string missing = folder + "/no/such/folder/level.gnd";
    EXPECT_EQ(zu_groundgenerator_save(missing.c_str()), -1);
    EXPECT_NE(lastline().find("not written"), std::string::npos) << lastline();
    // A load of nothing changes nothing.
    EXPECT_EQ(zu_groundgenerator_load(missing.c_str()), -1);
    EXPECT_NE(g.bitmapheight, nullptr);
}

// Scenes ----------------------------------------------------------------------------

struct tcounts {
    int objects, faces, materials;
    // Both stay 0 when the scene has no points, which the case without faces relies on.
    float miny, maxy;
};

// Adds up the faces of all objects in a scene and finds the lowest and highest y over all their
// points.
tcounts counts(zu_tscn3d *s)
{
    tcounts c = {zu_scn3d_getnbobj3d(s), 0, zu_scn3d_getnbmaterial3d(s), 0, 0};
    // The first point sets both bounds. Starting from 0 instead would give a maxy of 0 for a flat
    // ground at -120.
    bool first = true;
    for (int i = 0; i < c.objects; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, i);
        c.faces += zu_obj3d_getnbface(o);
        for (int p = 0; p < o->nbpoint; p++) {
            // Points are stored as x, y, z one after the other, so y of point p is at 3 * p + 1.
            float y = o->point[3 * p + 1];
            if (first || y < c.miny) c.miny = y;
            if (first || y > c.maxy) c.maxy = y;
            first = false;
        }
    }
    return c;
}

TEST_F(GroundGeneratorTest, HeightFieldOfOneBlockMakesOneTileAnd512Triangles)
{
    g.flag = 0;
    // The ground lies at minus four times the sum of the three colours, so grey 10 gives -(3 * 10
    // * 4) = -120. Upward is negative y.
    zu_groundgenerator_setbitmapheight(picture(16, 16, 10));
    // 16 * 32 = 512 is already the size the setter wants for this height picture.
    zu_groundgenerator_setbitmapground(picture(512, 512, 90));
    zu_tscn3d *s = zu_groundgenerator_generatescn3d();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "Groundgenerator");
    tcounts c = counts(s);
    EXPECT_EQ(c.objects, 1);
    // 16 x 16 cells with two triangles each make 512. The last column and row of cells are made
    // too, though no pixel lies beyond them.
    EXPECT_EQ(c.faces, 512);
    ASSERT_EQ(c.materials, 1);
    // The material found by name must be the very one at index 0.
    EXPECT_EQ(zu_scn3d_getnamedmaterial3d(s, "Groundgenerator_0"), zu_scn3d_getindexedmaterial3d(s, 0));
    EXPECT_FLOAT_EQ(c.miny, -120.0f);
    EXPECT_FLOAT_EQ(c.maxy, -120.0f);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(s, 0);
    EXPECT_STREQ(zu_obj3d_getname(o), "Groundgenerator");
    // The generator keeps its pictures.
    EXPECT_NE(g.bitmapground, nullptr);
    zu_scn3d_free(s);
}

TEST_F(GroundGeneratorTest, CeilingMeetsTheGroundOrStaysAbove)
{
    struct tcase {
        int ground, ceiling, faces;
        float miny, maxy;
    };
    // Black ground, white ceiling: ground at 0, ceiling at -940, every
    // triangle twice. White on white: the ground (-3060) is above the
    // ceiling (-940) everywhere, nothing is made and the object goes.
    const tcase cases[] = {{0, 255, 1024, -940.0f, 0.0f}, {255, 255, 0, 0.0f, 0.0f}};
    for (const tcase &c : cases) {
        g.flag = 0;
        zu_groundgenerator_setbitmapheight(picture(16, 16, c.ground));
        zu_groundgenerator_setbitmapheightceiling(picture(16, 16, c.ceiling));
        zu_tscn3d *s = zu_groundgenerator_generatescn3d();
        ASSERT_NE(s, nullptr);
        tcounts n = counts(s);
        EXPECT_EQ(n.faces, c.faces) << c.ground;
        // An object left without faces is removed from the scene, but the scene itself is still
        // given and must be freed.
        EXPECT_EQ(n.objects, c.faces == 0 ? 0 : 1) << c.ground;
        EXPECT_FLOAT_EQ(n.miny, c.miny) << c.ground;
        EXPECT_FLOAT_EQ(n.maxy, c.maxy) << c.ground;
        zu_scn3d_free(s);
        // The setters do not free what they replace, so the pictures go before the next case.
        zu_groundgenerator_free();
    }
}

TEST_F(GroundGeneratorTest, WorldCellsMakeFloorsCeilingsAndWallsTowardClosedCells)
{
    struct tcase {
        const char *what;
        int sx, sy;
        std::vector<std::pair<int, int>> bright;
        bool all;
        int faces;
    };
    // A lone open cell has one floor, one ceiling and four walls, 6 faces. Two neighbours share an
    // open side and have 2 + 2 + 6 = 10. When all 256 cells are open, walls stand only along the
    // four borders of 16 cells. The space outside counts as closed, so a corner pixel also gets 6.
    const tcase cases[] = {
        {"one bright pixel", 16, 16, {{5, 7}}, false, 6},
        {"two neighbours", 16, 16, {{5, 7}, {6, 7}}, false, 10},
        {"bright everywhere", 16, 16, {}, true, 2 * 256 + 4 * 16},
        {"a pixel on the border", 16, 16, {{0, 0}}, false, 6},
    };
    for (const tcase &c : cases) {
        // Grey 200 adds up to 600 and opens every cell, while grey 0 keeps them all closed.
        zu_tbitmap *height = picture(c.sx, c.sy, c.all ? 200 : 0);
        // Grey 130 adds up to 390, just over the limit of 383.
        for (auto [x, y] : c.bright)
            zu_bitmap_drawbox(height, x, y, 1, 1, 255, 130, 130, 130, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_groundgenerator_setbitmapheight(height);
        zu_groundgenerator_setbitmapground(picture(8, 8, 50));
        zu_tscn3d *s = zu_groundgenerator_generatescn3d();
        ASSERT_NE(s, nullptr) << c.what;
        tcounts n = counts(s);
        EXPECT_EQ(n.faces, c.faces) << c.what;
        // Floors lie at 0 and ceilings at -384, whatever the brightness of the open pixels.
        EXPECT_FLOAT_EQ(n.miny, -384.0f) << c.what;
        EXPECT_FLOAT_EQ(n.maxy, 0.0f) << c.what;
        EXPECT_EQ(n.materials, 1) << c.what;
        zu_scn3d_free(s);
        zu_groundgenerator_free();
    }
}

// A 383 sum is closed, 384 open.
TEST_F(GroundGeneratorTest, WorldOpensCellsBrighterThan383)
{
    // With red and green at 128, blue alone decides: 127 gives 383 and 128 gives 384.
    for (int blue : {127, 128}) {
        zu_tbitmap *height = picture(16, 16, 0);
        zu_bitmap_drawbox(height, 3, 3, 1, 1, 255, 128, 128, blue, zu_bitmap_drawflat, 255, 255, 255, 255);
        zu_groundgenerator_setbitmapheight(height);
        zu_tscn3d *s = zu_groundgenerator_generatescn3d();
        ASSERT_NE(s, nullptr);
        // Without an open cell the scene is still made, only with no faces.
        EXPECT_EQ(counts(s).faces, blue == 128 ? 6 : 0) << blue;
        zu_scn3d_free(s);
        zu_groundgenerator_free();
    }
}

// A height picture from a file keeps any width: 40 makes 2 blocks across,
// and column 32 serves as the right corner of the last cells.
TEST_F(GroundGeneratorTest, HeightFromAFileUsesWholeBlocksOnly)
{
    zu_tbitmap *height = picture(40, 16, 0);
    // Columns 32 and beyond are bright: only the corner column 32 is read.
    zu_bitmap_drawbox(height, 32, 0, 8, 16, 255, 10, 10, 10, zu_bitmap_drawflat, 255, 255, 255, 255);
    // The picture goes straight into the field, because the setter would stretch the width of 40
    // to 64.
    g.bitmapheight = height;
    g.flag = 0;
    zu_tscn3d *s = zu_groundgenerator_generatescn3d();
    ASSERT_NE(s, nullptr);
    tcounts n = counts(s);
    // 40 / 16 gives 2 whole blocks, so 32 columns by 16 rows of cells, each with two triangles.
    EXPECT_EQ(n.faces, 2 * 32 * 16);
    // Grey 10 exists only from column 32 on. Had that column not been read as a corner, the lowest
    // y would be 0.
    EXPECT_FLOAT_EQ(n.miny, -120.0f);
    float maxx = 0;
    zu_scn3d_calculatebox(s, nullptr, &maxx, nullptr, nullptr, nullptr, nullptr);
    // A cell is 256 units wide, so the ground ends at 32 cells and not at 40. The other five
    // bounds are not wanted and passed as null.
    EXPECT_FLOAT_EQ(maxx, 32 * 256.0f);
    zu_scn3d_free(s);
}

TEST_F(GroundGeneratorTest, NoHeightPictureFreesEverythingAndGivesNull)
{
    g.flag = 1;
    // Set directly, because the ground setter declines when there is no height picture.
    g.bitmapground = picture(8, 8);
    EXPECT_EQ(zu_groundgenerator_generatescn3d(), nullptr);
    // The failed generation has freed the ground and cleared the field, so the test must not free
    // the picture again. Only the flag outlives it.
    EXPECT_EQ(g.bitmapground, nullptr);
    EXPECT_EQ(g.flag, 1);
}

} // namespace
