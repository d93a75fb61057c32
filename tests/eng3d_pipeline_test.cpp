// The 3D pipeline: install with either back end, the clip window and far
// plane, and the frame observed through a recording back end: depth
// buckets far to near, opaque faces at once, per-channel passes, nesting,
// pool growth; render modes; script doors.
#include "zu_test.h"

#include "zu_eng3d.h"
#include "zu_field.h"
#include "zu_mem.h"
#include "zu_memarray.h"
#include "zu_render.h"
#include "zu_screen.h"

#include <string>
#include <vector>

namespace {

// What the back end saw: one entry per polygon (tag = x of its first
// vertex, channel from the u coordinate) and the frame calls.
struct tcall {
    std::string what;
    int tag, channel, mode, alpha, nbpoint;
    float red, green, blue;
};
// Plain function pointers carry no context, so the recorder keeps its log here at namespace scope.
// install() empties it; a test that runs several frames without clearing sees their polygons add
// up.
std::vector<tcall> calls;
// The polygon being assembled: rshader resets it, rbegin and rvertex fill it, and rend copies it
// into the log.
tcall pending;

void rstart() { calls.push_back({"start", 0, 0, 0, 0, 0, 0, 0, 0}); }
void rstop() { calls.push_back({"stop", 0, 0, 0, 0, 0, 0, 0, 0}); }
// A tag of -1 marks that no vertex has arrived yet. The record holds mode before alpha, the
// reverse of the parameter order here.
void rshader(zu_tmaterial3d *, int alpha, int mode, int) { pending = {"poly", -1, -1, mode, alpha, 0, 0, 0, 0}; }
void rbegin(int n) { pending.nbpoint = n; }
void rvertex(float x, float, float, float r, float g, float b, float u, float)
{
    // The first vertex is enough, since face() gives all points of a face the same x and stores
    // the channel number in u. Tags must not be negative, or a later vertex would overwrite the
    // record.
    if (pending.tag < 0)
        pending.tag = (int)x, pending.channel = (int)u, pending.red = r, pending.green = g, pending.blue = b;
}
void rend() { calls.push_back(pending); }
int rflush()
{
    calls.push_back({"flush", 0, 0, 0, 0, 0, 0, 0, 0});
    return 0;
}
void rclear() { calls.push_back({"clear", 0, 0, 0, 0, 0, 0, 0, 0}); }

// Whether one of the newest console lines holds the text.
bool printed(const char *text)
{
    // The window is eight lines, so a message has to be checked before much else is printed.
    for (const std::string &l : zu_test_consollines(8))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Drawn polygons as tag * 10 + channel, in order.
std::vector<int> drawn()
{
    // The coding stays unambiguous because channels run from 0 to 3: 21 is face 2, channel 1.
    // Frame calls such as start and stop are skipped.
    std::vector<int> r;
    for (const tcall &c : calls)
        if (c.what == "poly") r.push_back(c.tag * 10 + c.channel);
    return r;
}

// Fixture giving a 320 pixel wide screen, a module whose back end is replaced by the recorder, and
// helpers that play the part of a face producer. Installing is left to the test, so a test can
// also look at the uninstalled state.
class Eng3dPipelineTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_sys_setdebugmode(0); // assertions report and return
        // A mode is added only when the driver lists none, so that index 0 exists for the call
        // below.
        if (zu_screen_getnbmode() == 0) zu_screen_insertmode(320, 480, 16, 0, nullptr, nullptr, "iphone");
        zu_screen_setmode(0, 0, 0, 0, "");
        // The clip windows used by the tests assume this width, so a test stops here instead of
        // failing on later numbers.
        ASSERT_EQ(zu_screen_getsizex(), 320);
    }
    void install(int flags, int facebuffer = 90)
    {
        // The module fills its back end table during install, so the recorder has to be put in
        // afterwards. The flags still decide how the module prepares faces, even though nothing
        // reaches a real renderer. The default of 90 gives 90 faces and 270 points.
        zu_eng3d_install(flags, facebuffer);
        ptr_teng3d.backend = {rstart, rstop, rshader, rbegin, rvertex, rend, rflush, rclear};
        calls.clear();
    }
    void TearDown() override
    {
        // Some tests end uninstalled, and uninstalling twice prints an error, hence the check. The
        // module goes down before the base fixture does.
        if (ptr_teng3d.installed) zu_eng3d_uninstall();
        ZuDriverTest::TearDown();
    }
    // A face built as a producer does: cells from the pools, the short
    // flag set and the face dropped when too few are free.
    teng3dface *face(int tag, int nbchannel, int mode, int nbpoint = 3)
    {
        // Both pools are checked before a cell is taken, so a dropped face leaves nothing behind.
        // Points come first: facepoolshort is raised only when the points would have sufficed.
        if (zu_memarray_getnbfreecell(ptr_teng3d.pointpool) < nbpoint) {
            ptr_teng3d.pointpoolshort = 1;
            return nullptr;
        }
        if (zu_memarray_getnbfreecell(ptr_teng3d.facepool) < 1) {
            ptr_teng3d.facepoolshort = 1;
            return nullptr;
        }
        teng3dface *f = (teng3dface *)zu_memarray_alloc(ptr_teng3d.facepool);
        *f = teng3dface{};
        f->nbpoint = (uint16_t)nbpoint;
        f->nbchannel = (uint16_t)nbchannel;
        // All four channels get the same mode and colour. The order is alpha, red, green, blue,
        // which ColourRules relies on when it expects alpha 200 and red 128.
        for (int c = 0; c < 4; c++) {
            f->rendermode[c] = (trendermode)mode;
            f->color[c][0] = 200, f->color[c][1] = 128, f->color[c][2] = 64, f->color[c][3] = 32;
        }
        // The link points at the field to fill next, so points are appended in order without a
        // special case for the first one. The last next stays null from the reset of its cell.
        teng3dpoint **link = &f->firstpoint;
        for (int i = 0; i < nbpoint; i++) {
            teng3dpoint *p = (teng3dpoint *)zu_memarray_alloc(ptr_teng3d.pointpool);
            *p = teng3dpoint{};
            // The tag travels as x so the recorder can name the face. The z of 0.5 shows up as a
            // factor in the flat colours of the software path.
            p->x = (float)tag, p->y = (float)i, p->z = 0.5f;
            p->red = 100, p->green = 50, p->blue = 25;
            for (int c = 0; c < 4; c++)
                p->u[c] = (float)c;
            *link = p;
            link = &p->next;
        }
        return f;
    }
    void add(int tag, int nbchannel, int mode, int key)
    {
        teng3dface *f = face(tag, nbchannel, mode);
        // A face that did not fit is dropped silently; the short flag set by face() is the only
        // trace of it.
        if (f != nullptr) zu_eng3d_addfacetowzlist(f, key);
    }
};

TEST_F(Eng3dPipelineTest, InstallChoosesTheBackEndFromTheCapabilities)
{
    // Bit 1 is set in each result. With capability 1 off, 0x640 falls to 0x1: the hardware bit
    // 0x40 goes and takes 0x200 and 0x400 with it. Capability 4 off clears 0x200, 6 off clears
    // 0x400, 3 off withholds 0x100, and 2 off gives 0x80 in place of 0x100. Asking for bit 2 also
    // brings bit 4, so 0x602 becomes 0x7 in software.
    const struct {
        int off; // capability answering 0
        int flags, expected;
    } cases[] = {
        {0, 0x640, 0x741}, {1, 0x640, 0x1},   {2, 0x640, 0x6c1}, {3, 0x640, 0x641},
        {4, 0x640, 0x541}, {6, 0x640, 0x341}, {0, 0x602, 0x7},   {0, 0x42, 0x147},
    };
    for (const auto &c : cases) {
        // Zero means that no capability is touched. The one switched off is put back at the end of
        // the round, so the cases stay independent.
        if (c.off) zu_driver_setcapability(c.off, 0);
        zu_eng3d_install(c.flags, 10);
        EXPECT_EQ(zu_eng3d_getflag(), c.expected) << "capability " << c.off << " flags " << c.flags;
        // Bit 0x40 of the resulting flags, not of the requested ones, tells which back end was
        // chosen. The span buffer belongs to the software one.
        bool hardware = (c.expected & 0x40) != 0;
        EXPECT_EQ(ptr_teng3d.backend.start, hardware ? zu_driver_render3dstart : zu_render_start);
        EXPECT_EQ(ptr_teng3d.backend.flush, hardware ? zu_driver_screenflush3d : zu_render_flush);
        EXPECT_EQ(ptr_teng3d.spanbuffer != nullptr, !hardware) << c.off << " " << c.flags;
        // A request for 10 still yields 90 faces, with three points for each.
        EXPECT_EQ(zu_memarray_getnbtotalcell(ptr_teng3d.pointpool), 270);
        EXPECT_EQ(zu_memarray_getnbtotalcell(ptr_teng3d.facepool), 90);
        zu_eng3d_uninstall();
        EXPECT_EQ(zu_eng3d_getflag(), 0);
        if (c.off) zu_driver_setcapability(c.off, 1);
    }

    // Dirty the collision record first, so that the zero sum below shows install resetting it
    // rather than finding it clean.
    ptr_teng3dcol3dinfo.type = 5, ptr_teng3dcol3dinfo.normy = 1;
    zu_eng3d_install(0, 4096);
    EXPECT_EQ(zu_eng3d_isinstalled(), 1);
    float x, y, z;
    zu_eng3d_getcol3dnorm(&x, &y, &z);
    EXPECT_EQ(zu_eng3d_getcol3dtype() + x + y + z, 0.0f);
    EXPECT_EQ(zu_eng3d_getclippingxmax(), zu_screen_getsizex() - 1);
    EXPECT_EQ(zu_eng3d_getclippingzmax(), 32767);
    EXPECT_EQ(zu_eng3d_getfov(), 2048);
    // The value is 2 * tan(fov / 2) / height. An angle of 4096 is a half turn, so the default 2048
    // halves to 45 degrees, whose tangent is 1.
    EXPECT_FLOAT_EQ(zu_eng3d_getgenericfov(), 2.0f / zu_screen_getsizey());
    // The repeated install is reported and leaves the module installed, so the first uninstall
    // below succeeds and the second one is the error.
    zu_eng3d_install(0, 4096);
    EXPECT_TRUE(printed("Message: Error, eng3d is allready installed!"));
    zu_eng3d_uninstall();
    zu_eng3d_uninstall();
    EXPECT_TRUE(printed("Message: Error, eng3d is not installed!"));

    // Wireframe switches only with the software back end.
    zu_eng3d_install(0x40, 90);
    zu_eng3d_switchtowireframe();
    EXPECT_EQ(zu_eng3d_getflag() & 2, 0);
    zu_eng3d_uninstall();
    zu_eng3d_install(0, 90);
    zu_eng3d_switchtowireframe();
    EXPECT_EQ(zu_eng3d_getflag() & 2, 2);
    zu_eng3d_switchtozbuffer();
    EXPECT_EQ(zu_eng3d_getflag() & 2, 0);
}

TEST_F(Eng3dPipelineTest, ClipWindowFarPlaneAndView)
{
    install(0);
    // The far plane is held between 1 and 8388352, which is 32767 * 256. The shift is the smallest
    // with far <= 32767 << shift, keeping bucket numbers within 32767: 524272 is 32767 * 16 and
    // needs 4, one more needs 5.
    const struct {
        int far, stored, shift;
    } fars[] = {
        {-5, 1, 0},          {0, 1, 0},           {32767, 32767, 0},   {32768, 32768, 1},     {40000, 40000, 1},
        {300000, 300000, 4}, {524272, 524272, 4}, {524273, 524273, 5}, {9000000, 8388352, 8}, {INT32_MAX, 8388352, 8}};
    for (const auto &f : fars) {
        zu_eng3d_setclipping(0, 319, 0, 479, f.far);
        EXPECT_EQ(zu_eng3d_getclippingzmax(), f.stored) << f.far;
        EXPECT_EQ(ptr_teng3d.fzfar, (float)f.stored);
        EXPECT_EQ(ptr_teng3d.bucketshift, f.shift) << f.far;
    }
    // A window whose xmin exceeds xmax clears bit 1, yet the bounds are stored as given and can be
    // read back.
    zu_eng3d_setclipping(10, 5, 0, 100, 1000);
    EXPECT_EQ(zu_eng3d_getflag() & 1, 0);
    EXPECT_EQ(zu_eng3d_getclippingxmin(), 10);
    EXPECT_EQ(zu_eng3d_getclippingxmax(), 5);
    // Bounds outside the screen are pulled back to it, and a window with an area sets bit 1 again.
    zu_eng3d_setclipping(-20, 318, 3, 5000, 1000);
    EXPECT_EQ(zu_eng3d_getflag() & 1, 1);
    EXPECT_EQ(zu_eng3d_getclippingxmin(), 0);
    EXPECT_EQ(zu_eng3d_getclippingymax(), zu_screen_getsizey() - 1);
    EXPECT_EQ(ptr_teng3d.centrex, 159.0f); // integer halving
    // The float limit is the edge one past the last column: 318 + 1.
    EXPECT_EQ(ptr_teng3d.fclipxmax, 319.0f);
    // Rows 3 to the last one are inside, so the projection scale follows the height of the clip
    // window and not that of the screen.
    float height = (float)(zu_screen_getsizey() - 3);
    EXPECT_FLOAT_EQ(zu_eng3d_getgenericfov(), 2.0f / height);
    // The field of view is held between 256 and 3000. Here 100 becomes 256, and its half, 128,
    // goes into the tangent.
    zu_eng3d_setfov(100);
    EXPECT_EQ(zu_eng3d_getfov(), 256);
    EXPECT_FLOAT_EQ(zu_eng3d_getgenericfov(), 2.0f * zu_eng3d_getftan(128) / height);
    zu_eng3d_setfov(5000);
    EXPECT_EQ(zu_eng3d_getfov(), 3000);

    int32_t r, g, b;
    zu_eng3d_setbackgroundcolor(-5, 300, 128);
    zu_eng3d_getbackgroundcolor(&r, &g, &b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 128);

    // Sizes are held between 0 and 256, and the field text is the size times 256: 1.5 gives 384.
    // NaN has its own row because comparisons with it are false, so a plain range check could let
    // it through.
    const struct {
        float size, stored;
        const char *text;
    } welding[] = {{-1, 0, "0"}, {300, 256, "65536"}, {1.5f, 1.5f, "384"}, {NAN, 0, "0"}};
    for (const auto &w : welding) {
        zu_eng3d_setweldingsize(w.size);
        EXPECT_EQ(ptr_teng3d.weldingsize, w.stored);
        const char *text = zu_field_getnamedkeyvalue(zu_sys_getfield(), "importer_weldingsize");
        // Without such a key in the field, only the stored value is checked.
        if (text != nullptr) {
            EXPECT_STREQ(text, w.text);
        }
    }

    // Render coordinates span 256 units across the screen in both directions, whatever its size in
    // pixels.
    float w = (float)zu_screen_getsizex();
    EXPECT_FLOAT_EQ(zu_eng3d_convertscreentorenderx(w / 2), 128.0f);
    EXPECT_FLOAT_EQ(zu_eng3d_convertrendertoscreenx(256.0f), w);
    EXPECT_FLOAT_EQ(zu_eng3d_convertrendertoscreeny(128.0f), zu_screen_getsizey() / 2.0f);
}

TEST_F(Eng3dPipelineTest, BlendedFacesAreDrawnFarToNear)
{
    // Software back end, where each face here has a single channel; what is tested is the order
    // alone.
    install(0);
    zu_eng3d_setclipping(0, 319, 0, 479, 300000); // shift 4
    zu_eng3d_begin3d();
    add(1, 1, ZU_RENDER_MAPTRANS, 100);
    add(2, 1, ZU_RENDER_GOUR, 50); // opaque: at once
    add(3, 1, ZU_RENDER_FLATADD, 299999);
    add(4, 1, ZU_RENDER_FLATTRANS, 0);     // keyed as 1, among the nearest
    add(5, 1, ZU_RENDER_MAPALPHA, -40);    // same bucket, arrived later
    add(6, 1, ZU_RENDER_MAPBINARY, 70000); // opaque
    add(7, 1, ZU_RENDER_NULL, 5000);
    add(8, 1, ZU_RENDER_WIRE, 5001); // same bucket as 7 (>> 4)
    // Before the frame ends, only the two opaque faces have reached the back end, in the order
    // they were added.
    EXPECT_EQ(drawn(), (std::vector<int>{20, 60}));
    zu_eng3d_end3d();
    // With shift 4, key 299999 falls in bucket 18749, 5000 and 5001 in 312, 100 in 6, and 0 and
    // -40, both raised to 1, in bucket 0. Buckets are drawn from the highest down, and inside one
    // the newest face comes first: 8 before 7, 5 before 4.
    EXPECT_EQ(drawn(), (std::vector<int>{20, 60, 30, 80, 70, 10, 50, 40}));
    EXPECT_EQ(calls.front().what, "start");
    EXPECT_EQ(calls.back().what, "stop");
    // The end of the frame hands back the cells of opaque and blended faces alike, so the next
    // begin finds both pools empty.
    EXPECT_EQ(zu_memarray_getnbusedcell(ptr_teng3d.pointpool), 0);
    EXPECT_EQ(zu_memarray_getnbusedcell(ptr_teng3d.facepool), 0);

    // Keys at or past the far plane stay inside the table.
    zu_eng3d_begin3d();
    add(9, 1, ZU_RENDER_FLATTRANS, INT32_MAX);
    zu_eng3d_end3d();
    // The log still holds the first frame, so only its last polygon is looked at.
    EXPECT_EQ(drawn().back(), 90);
}

TEST_F(Eng3dPipelineTest, ChannelPassesWithTheHardwareFlags)
{
    install(0x40);
    // The queue for several channels is in play when both 0x40 and 0x100 are set; without them the
    // orders below would mean nothing.
    ASSERT_EQ(zu_eng3d_getflag() & 0x140, 0x140);
    zu_eng3d_begin3d();
    add(1, 2, ZU_RENDER_MAP, 10);
    add(2, 3, ZU_RENDER_MAP, 10);
    add(3, 4, ZU_RENDER_GOURMAP, 10);
    add(4, 1, ZU_RENDER_FLAT, 10);     // one channel: at once
    add(5, 2, ZU_RENDER_MAPTRANS, 10); // blended: bucketed with all its channels
    EXPECT_EQ(drawn(), (std::vector<int>{40}));
    zu_eng3d_update3d();
    // Each pass walks the list the previous one built, in reverse.
    EXPECT_EQ(drawn(), (std::vector<int>{40, 30, 20, 10, 11, 21, 31, 32, 22, 33}));
    zu_eng3d_end3d();
    // The ten polygons from above plus the two channels of blended face 5, which waited for the
    // end of the frame and are drawn one after the other.
    EXPECT_EQ(drawn().size(), 12u);
    EXPECT_EQ(drawn()[10], 50);
    EXPECT_EQ(drawn()[11], 51);

    // The count trigger: the first update runs with the 90th queued face.
    zu_eng3d_begin3d();
    calls.clear();
    // One face short of the trigger: the faces are queued and nothing is drawn yet.
    for (int i = 0; i < 89; i++)
        add(100 + i, 2, ZU_RENDER_MAP, 10);
    EXPECT_TRUE(drawn().empty());
    add(189, 2, ZU_RENDER_MAP, 10);
    // 90 faces of two channels make 180 polygons. The 90th face also takes the last cell of the
    // face pool, so the queue is drawn just as the producer runs out.
    EXPECT_EQ(drawn().size(), 180u);
    zu_eng3d_end3d();
    EXPECT_EQ(ptr_teng3d.queuedcount, 0);
}

TEST_F(Eng3dPipelineTest, ColourRules)
{
    install(0);
    zu_eng3d_begin3d();
    add(1, 1, ZU_RENDER_FLAT, 10); // channel colour x 65536 / z
    add(2, 1, ZU_RENDER_GOUR, 10); // vertex colour x channel / 256
    zu_eng3d_end3d();
    ASSERT_EQ(drawn().size(), 2u);
    // Entry 0 is the start call. These references point into the log, so they must not be used
    // once the install below clears it.
    const tcall &flat = calls[1], &gour = calls[2];
    EXPECT_EQ(flat.alpha, 200);
    // 128 * 0.5 * 65536 is 4194304, which a float holds exactly, so plain equality will do.
    EXPECT_EQ(flat.red, 128.0f * 0.5f * 65536.0f);
    EXPECT_EQ(flat.nbpoint, 3);
    // 100 * 128 / 256 is 50, and blue gives 25 * 32 / 256 = 3.125; both are exact in a float as
    // well.
    EXPECT_EQ(gour.red, 100.0f * 128.0f / 256.0f);
    EXPECT_EQ(gour.blue, 25.0f * 32.0f / 256.0f);
    // A second install on top of the first would merely be reported, so the software one has to go
    // first.
    zu_eng3d_uninstall();

    install(0x40); // camera-space faces: the channel colour as it is
    zu_eng3d_begin3d();
    add(3, 1, ZU_RENDER_MAPTRANS, 10);
    zu_eng3d_end3d();
    EXPECT_EQ(calls[1].red, 128.0f);
    EXPECT_EQ(calls[1].mode, ZU_RENDER_MAPTRANS);
}

TEST_F(Eng3dPipelineTest, NestingAndUnbalancedCalls)
{
    install(0);
    zu_eng3d_begin3d();
    zu_eng3d_begin3d();
    EXPECT_EQ(zu_eng3d_isdisplaying(), 1);
    add(1, 1, ZU_RENDER_MAPADD, 10);
    // This closes just the inner level: the blended face stays in its bucket until the outermost
    // end.
    zu_eng3d_end3d();
    EXPECT_TRUE(drawn().empty());
    zu_eng3d_end3d();
    EXPECT_EQ(drawn(), std::vector<int>{10});
    EXPECT_EQ(zu_eng3d_isdisplaying(), 0);
    int starts = 0;
    for (const tcall &c : calls)
        starts += c.what == "start";
    // Only the outermost begin starts the back end.
    EXPECT_EQ(starts, 1);

    // A stray end reports, stays at 0 and draws nothing again.
    calls.clear();
    zu_eng3d_end3d();
    EXPECT_TRUE(printed("Message: Error, zu_eng3d::start3d() was not called!"));
    // Were the count to drop below 0, the next begin would not be seen as the outermost one. The
    // frame after this shows that it still works.
    EXPECT_EQ(ptr_teng3d.nesting, 0);
    EXPECT_TRUE(calls.empty());
    zu_eng3d_begin3d();
    add(2, 1, ZU_RENDER_MAPADD, 10);
    zu_eng3d_end3d();
    EXPECT_EQ(drawn(), std::vector<int>{20});

    // Flush inside a frame reports and presents anyway.
    zu_eng3d_begin3d();
    // Any value other than 0 will do; flush is expected to set the cursor back to 0.
    ptr_teng3d.debuglinecursor = 36;
    calls.clear();
    zu_eng3d_flush();
    EXPECT_TRUE(printed("Message: Error, zu_eng3d::end3d() was not called!"));
    EXPECT_EQ(calls.back().what, "flush");
    EXPECT_EQ(ptr_teng3d.debuglinecursor, 0);
    zu_eng3d_end3d();
    zu_eng3d_clearscreen();
    EXPECT_EQ(calls.back().what, "clear");
}

TEST_F(Eng3dPipelineTest, PoolsAreRepairedAndGrow)
{
    install(0, 90);
    zu_eng3d_begin3d();
    // A producer finding too few points drops its face; the faces that
    // fitted are drawn and the next frame has a quarter more cells.
    for (int i = 0; i < 100; i++)
        add(1000 + i, 1, ZU_RENDER_FLATTRANS, 10 + i);
    // Each face takes 3 of the 270 points, so 90 faces fit and the 91st raises the flag.
    EXPECT_EQ(ptr_teng3d.pointpoolshort, 1);
    zu_eng3d_end3d();
    EXPECT_EQ(drawn().size(), 90u);
    zu_eng3d_begin3d();
    // The pool grows at the begin, not when it ran short: 270 * 5 / 4 is 337, rounded down. The
    // face pool was not flagged and keeps its size.
    EXPECT_EQ(zu_memarray_getnbtotalcell(ptr_teng3d.pointpool), 337);
    EXPECT_EQ(zu_memarray_getnbtotalcell(ptr_teng3d.facepool), 90);
    EXPECT_EQ(ptr_teng3d.pointpoolshort, 0);
    for (int i = 0; i < 100; i++)
        add(2000 + i, 1, ZU_RENDER_FLATTRANS, 10 + i);
    // 337 points would now do for 112 triangles, so this time the 90 faces run out first. At the
    // next begin they grow to 112, from 90 * 5 / 4.
    EXPECT_EQ(ptr_teng3d.facepoolshort, 1);
    zu_eng3d_end3d();
    zu_eng3d_begin3d();
    EXPECT_EQ(zu_memarray_getnbtotalcell(ptr_teng3d.facepool), 112);
    zu_eng3d_end3d();

    // Cells still taken at a frame start are reported and given back.
    teng3dface *stray = face(1, 1, ZU_RENDER_FLAT);
    ASSERT_NE(stray, nullptr);
    zu_eng3d_begin3d();
    EXPECT_EQ(zu_memarray_getnbusedcell(ptr_teng3d.pointpool), 0);
    EXPECT_EQ(zu_memarray_getnbusedcell(ptr_teng3d.facepool), 0);
    EXPECT_TRUE(printed("Message: Error detected, eng3d pointglobal not empty!"));
    EXPECT_TRUE(printed("Message: Error detected, eng3d faceglobal not empty!"));
    zu_eng3d_end3d();
}

TEST_F(Eng3dPipelineTest, FrameCallsBeforeInstallAndStrayFaces)
{
    // Nothing installed: no back end to call, nothing happens.
    zu_eng3d_begin3d();
    zu_eng3d_end3d();
    zu_eng3d_update3d();
    zu_eng3d_clearscreen();
    zu_eng3d_flush();
    // Begin must not count a level while nothing is installed, or the first frame after an install
    // would count as nested.
    EXPECT_EQ(ptr_teng3d.nesting, 0);

    install(0);
    zu_eng3d_begin3d();
    add(1, 1, 200, 10); // a mode byte past the table is bucketed
    teng3dface *f = face(2, 1, ZU_RENDER_FLAT);
    // A channel outside 0 to 3 is ignored and the face is left untouched, so it can still be added
    // afterwards.
    zu_eng3d_draw3d(f, 4); // no such channel
    zu_eng3d_draw3d(f, -1);
    EXPECT_TRUE(drawn().empty());
    zu_eng3d_addfacetowzlist(f, 10);
    zu_eng3d_end3d();
    // Face 2 is flat, therefore opaque, and goes out on being added. The face with the unknown
    // mode waits in its bucket until the end.
    EXPECT_EQ(drawn(), (std::vector<int>{20, 10}));
}

TEST_F(Eng3dPipelineTest, RenderModes)
{
    const struct {
        const char *name;
        int mode;
    } names[] = {{"MT", 13}, {"xx", -1}, {"gmh", 25}, {"nl", 0}, {"", -1}};
    for (const auto &n : names)
        EXPECT_EQ(zu_render_getmodefromshortname(n.name), n.mode) << n.name;
    EXPECT_EQ(zu_render_getmodefromname("GourMapAlpha"), 25);
    EXPECT_EQ(zu_render_getmodefromname("mt"), -1);
    EXPECT_EQ(zu_render_getmodefromname(nullptr), -1);
    int opaque = 0;
    for (int m = 0; m < ZU_RENDER_NBMODE; m++) {
        // The round trip fails if two modes share a name, since one of them would then come back
        // with the number of the other.
        EXPECT_EQ(zu_render_getmodefromname(zu_render_modename[m]), m);
        EXPECT_EQ(zu_render_getmodefromshortname(zu_render_modeshortname[m]), m);
        // A flag of 0 marks an opaque mode, the kind drawn at once or queued by channel instead of
        // being bucketed.
        opaque += zu_render_flag[m] == 0;
    }
    EXPECT_EQ(opaque, 6);
    EXPECT_EQ(zu_render_flag[17], 0);
    EXPECT_EQ(zu_render_flag[18], 2);
}

// Every operation the module offers scripts, by result kind.
const char *const floatops =
    "getweldingsize convertscreentorenderx convertscreentorendery convertrendertoscreenx convertrendertoscreeny "
    "getgenericfov getfcos getfsin getftan fastsqrt fastmodulo fabsolute angtodeg angtorad degtorad radtodeg "
    "matrixgetcell matrix4getcell getscalarproduct getgravity getdistpoint getdistpointline getdistpointsegment "
    "getdistline getdistsegment projectpointtosegment projectlinetoplane";
// These return handles, so their result kind is the long one, wide enough for a pointer.
const char *const pointerops = "newmatrix quaternnew newmatrix4";
// Operations without a result of their own are listed here too. Each piece of the literal but the
// last must end with a space, or two names would join into one.
const char *const intops =
    "ginstall install uninstall isinstalled isdisplaying getflag switchtowireframe switchtozbuffer setclipping "
    "getclippingxmin getclippingxmax getclippingymin getclippingymax getclippingzmax setfov getfov "
    "setbackgroundcolor getbackgroundcolor setweldingsize begin3d update3d end3d flush clearscreen screencapture "
    "updatematerial screentomaterial getarctan getarcsin getarccos iabsolute degtoang radtoang "
    "convertanimationtofps convertfpstoanimation freematrix matrixsetidentity matrixsetcell matrixcopy mulmatrix "
    "rotatexmatrix rotateymatrix rotatezmatrix angletomatrixxzy angletomatrixyzx angletomatrixzxy "
    "matrixtoanglexzy matrixtoangleyzx matrixtoanglezxy setmatrixscale transform3d transform2d convert2d "
    "invertconvert2d convert3dtoscreen2d rotatepoint3d invertcamera2d fitpos prepinterpolang transposmatrix "
    "invertmatrix quaternfree quaterngetpos quaternsetpos quaterngetang quaternsetang mulquatern interpolquatern "
    "interpolquaternposang quaterntomatrix matrixtoquatern angletoquatern freematrix4 matrix4setidentity "
    "matrix4setcell matrix4copy mulmatrix4 rotatexmatrix4 rotateymatrix4 rotatezmatrix4 translatematrix4 "
    "setmatrix4pos getmatrix4pos angletomatrix4xzy angletomatrix4yzx angletomatrix4zxy matrix4toanglexzy "
    "matrix4toangleyzx matrix4toanglezxy setmatrix4scale matrix4transform3d matrix4transform2d transposmatrix4 "
    "invertmatrix4 quaterntomatrix4 matrix4toquatern matrix4tomatrix matrixtomatrix4 getargument getangdelta "
    "vectortoangle normaltoangle getangletovector normalizevector getcrossproduct getrebound getspline "
    "projectpointtocamera3d projectpointtocamera2d projectpointtoplane projectlinetoline "
    "projectsegmenttosegment rotatepts2d rotateblendpts2d rotatepts2dfix rotateblendpts2dfix rotatepts3d "
    "rotatepts3dfix rotateblendpts3d rotateblendpts3dfix rotatenorm3d rotateblendnorm3d morph3d "
    "getspherevisibilitymin getspherevisibilitymax checkspherevisibility getboxvisibilitymax "
    "getboxvisibilitymin checkboxvisibility checkspheretosphereintersection checkboxtoboxintersection "
    "checkspheretoboxintersection getcol3dtype setcol3dtype getcol3dactor setcol3dactor getcol3deventbox "
    "setcol3deventbox getcol3dsector setcol3dsector getcol3dobj3d setcol3dobj3d getcol3dface setcol3dface "
    "getcol3dpos setcol3dpos getcol3dnorm setcol3dnorm projectlinetoface";

TEST_F(Eng3dPipelineTest, EveryOperationIsBoundWithItsKind)
{
    const struct {
        const char *names;
        int kind, count;
    } groups[] = {{floatops, ZU_WEX_FLOAT, 27}, {pointerops, ZU_WEX_LONG, 3}, {intops, ZU_WEX_INT, 149}};
    zu_twex *c = zu_wex_new("game");
    std::vector<std::pair<std::string, int>> expected;
    for (const auto &g : groups) {
        std::string all = g.names, name;
        int n = 0;
        // The loop runs one step past the end, so that the last name is closed like the others
        // although no space follows it.
        for (size_t i = 0; i <= all.size(); i++) {
            if (i < all.size() && all[i] != ' ') {
                name += all[i];
                continue;
            }
            std::string op = "zu_eng3d_" + name;
            // One instruction for each name, numbered from 1. It is added before the name joins
            // the expected list, so instruction i and expected[i] belong together.
            zu_wex_addinstruction(c, 0, (int)expected.size() + 1);
            zu_wex_addoperand(c, op.c_str(), ZU_WEX_IMMCALL, -1, -1.0f, 0);
            expected.emplace_back(op, g.kind);
            name.clear();
            n++;
        }
        // The fixed counts catch a name lost from a list, or two run together by a missing space.
        EXPECT_EQ(n, g.count);
    }
    // Binding works on operands already present, so it comes after the instructions: it fills in
    // the function pointer and the result kind.
    zu_eng3d_ginstall(c);
    // The loop below indexes the expected list by instruction, so a differing count must stop the
    // test here.
    ASSERT_EQ(c->nbinstruction, (int)expected.size());
    for (int i = 0; i < c->nbinstruction; i++) {
        const twexoperand &op = c->instruction[i].operand[0];
        EXPECT_NE(op.pointer, 0u) << expected[i].first;
        EXPECT_EQ(op.intvalue, expected[i].second) << expected[i].first;
    }
    zu_wex_free(c);
}

// A class calling one operation of this module with the given operands.
zu_twex *call(const char *operation, std::initializer_list<zu_testarg> args)
{
    // The operation has to be bound before the engine runs it. The caller reads the results and
    // then frees the class.
    zu_twex *c = zu_testcall("game", operation, args);
    zu_eng3d_ginstall(c);
    zu_wex_callengine(c, 0);
    return c;
}

TEST_F(Eng3dPipelineTest, ScriptDoors)
{
    install(0);
    // Out-arguments come back into the script's variables.
    zu_eng3d_setbackgroundcolor(7, 8, 9);
    zu_twex *c = call("zu_eng3d_getbackgroundcolor",
                      {zu_testregister('d', 4), zu_testregister('d', 5), zu_testregister('d', 6)});
    // The registers passed as 4, 5 and 6 are read back at 12, 15 and 18, that is at three times
    // their number.
    EXPECT_EQ(zu_testregistervalue(12), 7u);
    EXPECT_EQ(zu_testregistervalue(15), 8u);
    EXPECT_EQ(zu_testregistervalue(18), 9u);
    zu_wex_free(c);
    c = call("zu_eng3d_getfcos", {zu_testint(4096)});
    // The angle 4096 is a half turn, hence a cosine of -1.
    EXPECT_EQ(zu_wex_getvariablefresult(), -1.0f);
    zu_wex_free(c);
    c = call("zu_eng3d_newmatrix", {});
    zu_teng3dmatrix *m = (zu_teng3dmatrix *)zu_wex_getvariablearesult();
    ASSERT_NE(m, nullptr);
    // A new matrix starts zeroed, not as an identity. It outlives the class that made it and is
    // freed near the end of the test.
    EXPECT_EQ(m->cell[0], 0.0f);
    zu_wex_free(c);
    c = call("zu_eng3d_matrixsetidentity", {zu_testpointer(m)});
    // Cell 8 is the last one on the diagonal of the 3 by 3 matrix, zero until now.
    EXPECT_EQ(m->cell[8], 1.0f);
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);

    // Null handles are script errors...
    c = call("zu_eng3d_mulmatrix", {zu_testpointer(m), zu_testpointer(nullptr), zu_testpointer(m)});
    EXPECT_EQ(zu_test_consollines(5)[0], "Wex execution error detected:");
    zu_wex_free(c);
    // A marker line: if it is still the newest one after the quiet calls, none of them printed an
    // error.
    zu_winbox_printconsol("-");
    // ...except at the doors that take them quietly: nothing happens.
    c = call("zu_eng3d_convert3dtoscreen2d",
             {zu_testfloat(0), zu_testfloat(0), zu_testfloat(0), zu_testpointer(nullptr), zu_testregister('f', 4),
              zu_testregister('f', 5), zu_testregister('f', 6)});
    EXPECT_EQ(zu_wex_getvariabledresult(), 0);
    zu_wex_free(c);
    c = call("zu_eng3d_projectpointtocamera2d",
             {zu_testfloat(0), zu_testfloat(0), zu_testfloat(0), zu_testpointer(nullptr), zu_testregister('f', 4),
              zu_testregister('f', 5), zu_testregister('f', 6)});
    zu_wex_free(c);
    c = call("zu_eng3d_screencapture", {zu_testpointer(nullptr), zu_testint(320), zu_testint(480)});
    zu_wex_free(c);
    zu_teng3dmatrix4 *m4 = zu_eng3d_newmatrix4();
    zu_eng3d_matrix4setidentity(m4);
    c = call("zu_eng3d_mulmatrix4", {zu_testpointer(m4), zu_testpointer(nullptr), zu_testpointer(m4)});
    // The null operand makes the call do nothing, so the destination, which is also the first
    // operand, is still the identity.
    EXPECT_EQ(m4->cell[0], 1.0f);
    zu_wex_free(c);
    c = call("zu_eng3d_matrixtomatrix4",
             {zu_testfloat(1), zu_testfloat(2), zu_testfloat(3), zu_testpointer(nullptr), zu_testpointer(m4)});
    // The position 1, 2, 3 must not be written either when the source matrix is null.
    EXPECT_EQ(m4->cell[12], 0.0f);
    zu_wex_free(c);
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    zu_eng3d_freematrix4(m4);
    zu_eng3d_freematrix(m);

    // The sampler through its script door.
    const int32_t frames[2] = {0, 4};
    const float values[2] = {0, 8};
    // Room for exactly the four samples asked for below; the test owns the buffer and frees it
    // after the class.
    float *out = (float *)zu_mem_alloc(4 * sizeof(float));
    c = call("zu_eng3d_getspline",
             {zu_testint(2), zu_testpointer(frames), zu_testpointer(values), zu_testint(4), zu_testpointer(out)});
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_NEAR(out[2], 4.0f, 1e-5);
    zu_wex_free(c);
    zu_mem_dealloc(out);
}

} // namespace
