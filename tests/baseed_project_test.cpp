// The open project and its "prj" file: the writer's layout against bytes
// assembled by hand, a full round trip, files of older editors (512-byte
// unit strings, SCPT in place of BASI, no VERS) made by a small writer of
// the test's own, damaged files that are refused piece by piece, unit
// paths that would leave the project, the save with its ".bak" copy and
// read-only retry, the load with its level choice, close and exit.
#include "zu_test.h"
#include "zu_testbaseedrecord.h"
#include "zu_testchunk.h"

#include "zu_base.h"
#include "zu_baseed.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace zu_testchunk;

bytes readfile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writefile(const std::string &name, const bytes &b)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(b.data()), (std::streamsize)b.size());
}

using zu_testbaseedrecord::printed;

std::string linesof(zu_twbtexteditor *d)
{
    std::string all;
    for (int i = 0; i < zu_winbox_texteditorgetnbline(d); i++) {
        char *text = nullptr;
        int32_t color = 0, picture = 0;
        zu_winbox_texteditorgetline(d, &text, &color, &picture, i);
        all += std::string(text != nullptr ? text : "<null>") + "\n";
    }
    return all;
}

zu_twbtexteditor *document(const char *name, std::initializer_list<const char *> lines)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, name);
    for (const char *l : lines)
        zu_winbox_texteditorinsertline(d, l, 0, 0, -1);
    return d;
}

// The chunk writers of the file layer, for bytes assembled by hand.
bytes packedstring(const char *text)
{
    return written([&](int h) { zu_file_writepackedstring(h, text); });
}

bytes etxt(zu_twbtexteditor *d)
{
    return written([&](int h) { zu_winbox_texteditorsavechunck(d, h); });
}

bytes fixed512(const char *text)
{
    bytes b(ZU_STRSIZE, 0);
    memcpy(b.data(), text, strlen(text));
    return b;
}

class BaseedProjectTest : public ZuBaseedRecordTest {
  protected:
    // The options store with the pack level, as the kernel lays it down.
    zu_tfield *saved = nullptr, *options = nullptr;
    void beforeinstall() override
    {
        saved = zu_sys_getfield();
        options = zu_field_new();
        zu_field_insertkey(options, "velkoran_pack", "0", "int1limit(0,5)");
        zu_sys_setfield(options);
    }
    // No project is left open: the exit would ask about it.
    void beforeexit() override { zu_baseed_freeproject(); }
    void afteruninstall() override
    {
        zu_sys_setfield(saved);
        zu_field_free(options);
    }
    // A unit appended with its text and settings.
    static int addunit(const char *name, std::initializer_list<const char *> lines, int flags = 0,
                       const char *level = "", const char *wxx = "", const char *location = "")
    {
        int i = zu_baseed_insertbasic();
        zu_twbtexteditor *old = zu_baseed_getindexedbasic(i);
        zu_baseed_setindexedbasic(i, document(name, lines));
        zu_winbox_texteditorfree(old);
        ptr_tbaseed.basic[i].flags = flags;
        zu_baseed_basicsetlevel(i, level);
        zu_baseed_basicsetwxxname(i, wxx);
        zu_baseed_basicsetlocation(i, location);
        return i;
    }
    static void setobject(int i, std::initializer_list<uint8_t> code)
    {
        if (code.size() == 0) return;
        auto *b = static_cast<uint8_t *>(zu_mem_alloc((int)code.size()));
        memcpy(b, code.begin(), code.size());
        zu_baseed_basicsetobject(i, (int)code.size(), b);
    }
    static void setheader(std::initializer_list<uint8_t> code)
    {
        ptr_tbaseed.precompiledheader = static_cast<uint8_t *>(zu_mem_alloc((int)code.size()));
        memcpy(ptr_tbaseed.precompiledheader, code.begin(), code.size());
        ptr_tbaseed.precompiledheadersize = (int)code.size();
    }
    static void openfield(std::initializer_list<std::pair<const char *, const char *>> keys)
    {
        ptr_tbaseed.projectfield = zu_field_new();
        for (const auto &k : keys)
            zu_field_insertkey(ptr_tbaseed.projectfield, k.first, k.second, "string");
    }
    static std::string unitname(int i) { return zu_winbox_texteditorgetname(zu_baseed_getindexedbasic(i)); }
};

// Layout ----------------------------------------------------------------------------------------------

// The writer's bytes are those of the layout assembled by hand from the
// chunk list (no field: an empty FIEL; the header stored at pack 0; each
// unit's seven chunks in order, WXXB present with size 0 when it has no
// object code). The committed golden file is the same bytes and reads back.
TEST_F(BaseedProjectTest, WriterFollowsTheLayoutAndTheGoldenFile)
{
    addunit("init.wex", {"include \"init.wxh\"", "print 1"}, 1 | 4, "", "", "");
    addunit("basic/door.wex", {"rem door"}, 1, "level01", "doors.wxx", "src/door.wex");
    ptr_tbaseed.basic[1].cursorline = 12;
    ptr_tbaseed.basic[1].cursorcolumn = 3;
    setobject(1, {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
    setheader({1, 2, 3, 4, 5, 6});
    ASSERT_EQ(zu_baseed_saveproject("golden.prj"), 0);

    auto unit = [](int i) {
        const tbaseedbasic &u = ptr_tbaseed.basic[i];
        bytes posi;
        put32(posi, u.cursorline);
        put32(posi, u.cursorcolumn);
        bytes wxxb;
        put32(wxxb, u.objectsize);
        wxxb.insert(wxxb.end(), u.object, u.object + u.objectsize);
        return cat({chunk("LEVL", packedstring(u.level)), chunk("WXXN", packedstring(u.wxxname)),
                    chunk("LOCA", packedstring(u.location)), value("FLAG", u.flags), chunk("POSI", posi),
                    etxt(u.document), chunk("WXXB", wxxb)});
    };
    bytes pchd, basi;
    put32(pchd, 6);
    for (uint8_t v : {1, 2, 3, 4, 5, 6})
        pchd.push_back(v);
    put32(basi, 2);
    basi = cat({basi, unit(0), unit(1)});
    const bytes expected =
        chunk("PRJT", cat({value("VERS", 6481), value("PACK", 0), chunk("MFLD", chunk("FIEL", {})), chunk("PCHD", pchd),
                           chunk("BASI", basi)}));
    EXPECT_EQ(readfile("golden.prj"), expected);
    // ZU_WRITEGOLDEN=1 writes the golden file anew after a format change.
    if (getenv("ZU_WRITEGOLDEN") != nullptr) writefile(ZU_TEST_SOURCE_DIR "/tests/fixtures/projects/golden.prj", expected);
    EXPECT_EQ(readfile(ZU_TEST_SOURCE_DIR "/tests/fixtures/projects/golden.prj"), expected);

    zu_baseed_freeproject();
    zu_baseed_loadproject(nullptr, ZU_TEST_SOURCE_DIR "/tests/fixtures/projects/golden.prj");
    ASSERT_EQ(zu_baseed_getnbbasic(), 2);
    EXPECT_EQ(ptr_tbaseed.projectfield, nullptr) << "an empty FIEL is no field";
    // The refresh sorted the units by name.
    EXPECT_EQ(unitname(0), "basic/door.wex");
    EXPECT_EQ(ptr_tbaseed.basic[0].objectsize, 5);
    EXPECT_EQ(ptr_tbaseed.basic[1].objectsize, 0);
    EXPECT_EQ(ptr_tbaseed.precompiledheadersize, 6);
}

// Everything a project holds comes back, at pack levels 0 and 3 (the
// header packed by the level of the time of writing).
TEST_F(BaseedProjectTest, RoundTripRestoresEveryPart)
{
    for (int pack : {0, 3}) {
        SCOPED_TRACE(pack);
        zu_sys_setpack(pack);
        ASSERT_EQ(zu_sys_getpack(), pack);
        openfield({{"velkorandir", "../.."}, {"level0", "levels/level01.bse"}, {"texturedir", "textures/"}});
        std::vector<uint8_t> header(3000);
        for (size_t i = 0; i < header.size(); i++)
            header[i] = (uint8_t)(i % 7);
        ptr_tbaseed.precompiledheader = static_cast<uint8_t *>(zu_mem_alloc((int)header.size()));
        memcpy(ptr_tbaseed.precompiledheader, header.data(), header.size());
        ptr_tbaseed.precompiledheadersize = (int)header.size();
        addunit("a.wex", {"line one", "", "line three with \"quotes\""}, 1 | 2 | 4 | 8, "", "", "");
        addunit("b.wex", {"rem b"}, 2, "level02", "../../modules/b.wxx", "../../modules/b.wex");
        addunit("c.wxh", {}, 0);
        ptr_tbaseed.basic[0].cursorline = 99;
        ptr_tbaseed.basic[0].cursorcolumn = 40;
        setobject(1, {9, 8, 7});
        // What the units hold, kept apart from them (they are freed).
        std::vector<tbaseedbasic> before(ptr_tbaseed.basic, ptr_tbaseed.basic + 3);
        std::vector<std::string> texts, names;
        std::vector<bytes> code;
        for (int i = 0; i < 3; i++) {
            texts.push_back(linesof(zu_baseed_getindexedbasic(i)));
            names.push_back(unitname(i));
            code.emplace_back(before[i].object, before[i].object + before[i].objectsize);
        }
        ASSERT_EQ(zu_baseed_saveproject("round.prj"), 0);
        zu_baseed_freeproject();
        EXPECT_EQ(zu_baseed_getnbbasic(), 0);

        zu_sys_setpack(0);
        zu_baseed_loadproject(nullptr, "round.prj");
        ASSERT_EQ(zu_baseed_getnbbasic(), 3);
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            const tbaseedbasic &a = before[i], &b = ptr_tbaseed.basic[i];
            EXPECT_EQ(unitname(i), names[i]);
            EXPECT_EQ(b.flags, a.flags);
            EXPECT_STREQ(b.level, a.level);
            EXPECT_STREQ(b.wxxname, a.wxxname);
            EXPECT_STREQ(b.location, a.location);
            EXPECT_EQ(b.cursorline, a.cursorline);
            EXPECT_EQ(b.cursorcolumn, a.cursorcolumn);
            // Kept packed (a document without lines has nothing to pack).
            if (!texts[i].empty()) {
                EXPECT_EQ(b.document->pack, 2);
            }
            EXPECT_EQ(linesof(b.document), texts[i]);
            EXPECT_EQ(bytes(b.object, b.object + b.objectsize), code[i]);
        }
        ASSERT_NE(ptr_tbaseed.projectfield, nullptr);
        EXPECT_STREQ(zu_field_getnamedkeyvalue(ptr_tbaseed.projectfield, "texturedir"), "textures/");
        EXPECT_EQ(zu_field_getnbkey(ptr_tbaseed.projectfield), 3);
        ASSERT_EQ(ptr_tbaseed.precompiledheadersize, (int)header.size());
        EXPECT_EQ(memcmp(ptr_tbaseed.precompiledheader, header.data(), header.size()), 0);
        zu_baseed_freeproject();
    }
}

// Files of older editors, from the test's own writer: up to version 6226
// the unit strings are 512-byte buffers; a file may hold SCPT in place of
// BASI; without VERS the version is 5888 (old strings too), without PACK
// the header is stored as it is.
TEST_F(BaseedProjectTest, OlderLayoutsAreRead)
{
    zu_twbtexteditor *d = document("old/unit.wex", {"rem old", "print 2"});
    const bytes text = etxt(d);
    zu_winbox_texteditorfree(d);
    auto units = [&](const char *tag, bool plain) {
        bytes body;
        put32(body, 1);
        auto str = [&](const char *t) { return plain ? fixed512(t) : packedstring(t); };
        bytes posi, wxxb;
        put32(posi, 5);
        put32(posi, 6);
        put32(wxxb, 2);
        wxxb.push_back(0x42);
        wxxb.push_back(0x43);
        body = cat({body, chunk("LEVL", str("level07")), chunk("WXXN", str("w.wxx")), chunk("LOCA", str("src/u.wex")),
                    value("FLAG", 5), chunk("POSI", posi), text, chunk("WXXB", wxxb)});
        return chunk(tag, body);
    };
    bytes pchd;
    put32(pchd, 3);
    for (uint8_t v : {7, 7, 7})
        pchd.push_back(v);
    struct tcase {
        const char *name;
        bytes file;
    };
    const tcase cases[] = {
        {"6226 BASI", chunk("PRJT", cat({value("VERS", 6226), value("PACK", 0), chunk("PCHD", pchd), units("BASI", true)}))},
        {"6226 SCPT", chunk("PRJT", cat({value("VERS", 6226), chunk("PCHD", pchd), units("SCPT", true)}))},
        {"no VERS", chunk("PRJT", cat({chunk("PCHD", pchd), units("SCPT", true)}))},
        {"6481 SCPT", chunk("PRJT", cat({value("VERS", 6481), value("PACK", 0), chunk("PCHD", pchd), units("SCPT", false)}))},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        writefile("old.prj", c.file);
        zu_baseed_loadproject(nullptr, "old.prj");
        ASSERT_EQ(zu_baseed_getnbbasic(), 1);
        const tbaseedbasic &u = ptr_tbaseed.basic[0];
        EXPECT_EQ(unitname(0), "old/unit.wex");
        EXPECT_STREQ(u.level, "level07");
        EXPECT_STREQ(u.wxxname, "w.wxx");
        EXPECT_STREQ(u.location, "src/u.wex");
        EXPECT_EQ(u.flags, 5);
        EXPECT_EQ(u.cursorline, 5);
        EXPECT_EQ(u.cursorcolumn, 6);
        EXPECT_EQ(linesof(u.document), "rem old\nprint 2\n");
        ASSERT_EQ(u.objectsize, 2);
        EXPECT_EQ(u.object[1], 0x43);
        ASSERT_EQ(ptr_tbaseed.precompiledheadersize, 3);
        EXPECT_EQ(ptr_tbaseed.precompiledheader[2], 7);
        zu_baseed_freeproject();
    }
}

// The chunks of a unit are searched from just after the previous unit's
// text: a unit that lacks a chunk gets the zero value, not its
// predecessor's.
TEST_F(BaseedProjectTest, MissingUnitChunksStayEmpty)
{
    zu_twbtexteditor *d1 = document("one.wex", {"1"}), *d2 = document("two.wex", {"2"});
    bytes body;
    put32(body, 2);
    bytes wxxb;
    put32(wxxb, 1);
    wxxb.push_back(9);
    body = cat({body, chunk("LEVL", packedstring("castle")), value("FLAG", 3), etxt(d1), chunk("WXXB", wxxb),
                etxt(d2)});
    zu_winbox_texteditorfree(d1);
    zu_winbox_texteditorfree(d2);
    writefile("gaps.prj", chunk("PRJT", cat({value("VERS", 6481), chunk("BASI", body)})));
    zu_baseed_loadproject(nullptr, "gaps.prj");
    ASSERT_EQ(zu_baseed_getnbbasic(), 2);
    EXPECT_STREQ(ptr_tbaseed.basic[0].level, "castle");
    EXPECT_EQ(ptr_tbaseed.basic[0].objectsize, 1);
    EXPECT_STREQ(ptr_tbaseed.basic[1].level, "");
    EXPECT_EQ(ptr_tbaseed.basic[1].flags, 0);
    EXPECT_EQ(ptr_tbaseed.basic[1].objectsize, 0);
    EXPECT_EQ(ptr_tbaseed.precompiledheadersize, 0);
}

// Damaged files ------------------------------------------------------------------------------------

// Counts and sizes are held against the bytes of their chunk before any
// block is allocated; what does not fit is refused with a red line and
// the rest of the project still loads. Under AddressSanitizer an overrun
// would stop the test.
TEST_F(BaseedProjectTest, DamagedCountsAndSizesAreRefused)
{
    zu_twbtexteditor *d = document("unit.wex", {"print 1"});
    const bytes text = etxt(d);
    zu_winbox_texteditorfree(d);
    auto header = [](int32_t size, int n) {
        bytes b;
        put32(b, size);
        b.insert(b.end(), n, 0x11);
        return chunk("PCHD", b);
    };
    auto basi = [&](int32_t count, int32_t objectsize, int objectbytes) {
        bytes b, w;
        put32(b, count);
        put32(w, objectsize);
        w.insert(w.end(), objectbytes, 0x22);
        return chunk("BASI", cat({b, text, chunk("WXXB", w)}));
    };
    auto project = [](int pack, const bytes &pchd, const bytes &units) {
        return chunk("PRJT", cat({value("VERS", 6481), value("PACK", pack), pchd, units}));
    };
    struct tcase {
        const char *name;
        bytes file;
        const char *line; // the red line
        int units, objectsize, headersize;
    };
    const tcase cases[] = {
        {"sound", project(0, header(4, 4), basi(1, 2, 2)), nullptr, 1, 2, 4},
        {"huge unit count", project(0, header(4, 4), basi(0x7FFFFFFF, 2, 2)), "[BASI] count", 0, 0, 4},
        {"negative unit count", project(0, header(4, 4), basi(-3, 2, 2)), "[BASI] count", 0, 0, 4},
        {"count beyond the units", project(0, header(4, 4), basi(5000, 2, 2)), "[BASI] count", 0, 0, 4},
        {"huge header", project(0, header(0x7FFFFF00, 4), basi(1, 2, 2)), "[PCHD] size", 1, 2, 0},
        {"header beyond a packed chunk", project(3, header(0x40000000, 8), basi(1, 2, 2)), "[PCHD] size", 1, 2, 0},
        {"negative header", project(0, header(-1, 4), basi(1, 2, 2)), "[PCHD] size", 1, 2, 0},
        {"header with a video method", project(9, header(4, 4), basi(1, 2, 2)), "[PCHD] size", 1, 2, 0},
        {"huge object code", project(0, header(4, 4), basi(1, 0x7FFFFFF0, 2)), "[WXXB] size", 1, 0, 4},
        {"object code beyond its chunk", project(0, header(4, 4), basi(1, 3, 2)), "[WXXB] size", 1, 0, 4},
        {"negative object code", project(0, header(4, 4), basi(1, -8, 2)), "[WXXB] size", 1, 0, 4},
        {"unit count without its texts", project(0, header(4, 4), basi(2, 2, 2)), "text of unit 1", 1, 2, 4},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        zu_winbox_printconsol("--");
        writefile("damaged.prj", c.file);
        zu_baseed_loadproject(nullptr, "damaged.prj");
        if (c.line != nullptr) {
            EXPECT_TRUE(printed(c.line, 4)) << zu_test_consollines(1)[0];
        } else {
            EXPECT_TRUE(printed("--", 1)) << "no red line for a sound file";
        }
        ASSERT_EQ(zu_baseed_getnbbasic(), c.units);
        if (c.units > 0) {
            EXPECT_EQ(ptr_tbaseed.basic[0].objectsize, c.objectsize);
            // A unit whose code was refused is built again.
            if (c.objectsize == 0) { EXPECT_NE(ptr_tbaseed.basic[0].flags & ZU_BASEED_BASICRECOMPILE, 0); }
        }
        EXPECT_EQ(ptr_tbaseed.precompiledheadersize, c.headersize);
        zu_baseed_freeproject();
    }
}

// Every cut of a written project reads without overrun, and a file that is
// no project says so in dark red, having closed the open project.
TEST_F(BaseedProjectTest, TruncatedFilesAndForeignFiles)
{
    openfield({{"level0", "a.bse"}});
    addunit("a.wex", {"print 1", "print 2"}, 1);
    setobject(0, {1, 2, 3, 4});
    setheader({5, 6});
    ASSERT_EQ(zu_baseed_saveproject("whole.prj"), 0);
    zu_baseed_freeproject();
    const bytes whole = readfile("whole.prj");
    for (size_t cut = 1; cut < whole.size(); cut += 7) {
        writefile("cut.prj", bytes(whole.begin(), whole.begin() + (long)cut));
        zu_baseed_loadproject(nullptr, "cut.prj");
        EXPECT_LE(zu_baseed_getnbbasic(), 1);
        zu_baseed_freeproject();
    }
    EXPECT_EQ(ptr_tfileglobal.nbfilechunck, 0) << "a chunk left open";

    addunit("kept.wex", {});
    writefile("other.prj", chunk("BASE", value("VERS", 6481)));
    zu_winbox_pushanswer("-1"); // do not save the open project
    zu_baseed_loadproject(nullptr, "other.prj");
    EXPECT_TRUE(printed("zu_baseed_loadproject() error: [PRJT] not found!", 1));
    EXPECT_EQ(zu_baseed_getnbbasic(), 0) << "the open project was closed before";
    // A missing or empty file changes nothing.
    addunit("kept.wex", {});
    writefile("empty.prj", {});
    zu_baseed_loadproject(nullptr, "empty.prj");
    zu_baseed_loadproject(nullptr, "missing.prj");
    EXPECT_EQ(zu_baseed_getnbbasic(), 1);
}

// Unit paths ----------------------------------------------------------------------------------------

// A project file may come from anyone: its unit paths are used only when
// they stay inside the working directory or inside the engine's modules
// folder named by velkorandir.
TEST_F(BaseedProjectTest, UnitPathsStayInsideTheProject)
{
    struct tcase {
        const char *path;
        int allowed;
    };
    const tcase cases[] = {
        {"basic/door.wex", 1},
        {"./basic/../init.wex", 1},
        {"init.wex", 1},
        {"../../modules/door.wxx", 1},
        {"../../modules/sub/door.wxh", 1},
        {"..\\..\\modules/door.wxx", 0},
        {"../init.wex", 0},
        {"basic/../../init.wex", 0},
        {"../../modules/../../etc/passwd", 0},
        {"../../other/door.wxx", 0},
        {"/etc/passwd", 0},
        {"\\windows\\win.ini", 0},
        {"C:\\autoexec.bat", 0},
        {"", 0},
    };
    for (const tcase &c : cases)
        EXPECT_EQ(zu_baseed_basicpathallowed(c.path), c.allowed) << c.path;
    // The modules folder follows the project key.
    openfield({{"velkorandir", "../engine"}});
    EXPECT_EQ(zu_baseed_basicpathallowed("../engine/modules/door.wxx"), 1);
    EXPECT_EQ(zu_baseed_basicpathallowed("../../modules/door.wxx"), 0);
    zu_field_setnamedkeyvalue(ptr_tbaseed.projectfield, "velkorandir", "/usr");
    EXPECT_EQ(zu_baseed_basicpathallowed("/usr/modules/door.wxx"), 0);
}

TEST_F(BaseedProjectTest, ForeignUnitPathsAreDroppedOnLoad)
{
    openfield({{"velkorandir", "../.."}});
    addunit("basic/door.wex", {}, 4, "", "../../modules/door.wxx", "/tmp/elsewhere.wex");
    addunit("../../escape.wex", {}, 4);
    addunit("basic/kept.wex", {}, 4, "", "", "src/kept.wex");
    ASSERT_EQ(zu_baseed_saveproject("foreign.prj"), 0);
    zu_baseed_freeproject();
    zu_baseed_loadproject(nullptr, "foreign.prj");
    ASSERT_EQ(zu_baseed_getnbbasic(), 3);
    EXPECT_TRUE(printed("unit path refused: /tmp/elsewhere.wex", 5));
    EXPECT_TRUE(printed("unit path refused: ../../escape.wex", 5));
    // Sorted: "../../escape.wex", "basic/door.wex", "basic/kept.wex".
    EXPECT_EQ(ptr_tbaseed.basic[0].flags & ZU_BASEED_BASICAUTOSAVE, 0) << "its name would be written";
    EXPECT_STREQ(ptr_tbaseed.basic[1].wxxname, "../../modules/door.wxx");
    EXPECT_STREQ(ptr_tbaseed.basic[1].location, "");
    EXPECT_STREQ(ptr_tbaseed.basic[2].location, "src/kept.wex");
    EXPECT_EQ(ptr_tbaseed.basic[2].flags, 4);
}

// Password ------------------------------------------------------------------------------------------

TEST_F(BaseedProjectTest, PasswordIsNeverWrittenAndWipedOnFree)
{
    const char secret[] = "Sesame-77";
    addunit("a.wex", {"print 1"});
    zu_str_copy(ptr_tbaseed.password, secret);
    ASSERT_EQ(zu_baseed_saveproject("p.prj"), 0);
    const bytes file = readfile("p.prj");
    EXPECT_EQ(std::search(file.begin(), file.end(), secret, secret + strlen(secret)), file.end());
    zu_baseed_freeproject();
    for (size_t i = 0; i < sizeof ptr_tbaseed.password; i++)
        ASSERT_EQ(ptr_tbaseed.password[i], 0) << i;
}

// Save, close, load ---------------------------------------------------------------------------------

// The project save keeps the previous file as ".bak" and writes the
// edited base beside it; a write refused asks to retry.
TEST_F(BaseedProjectTest, SaveKeepsTheBakAndRetriesWhenRefused)
{
    openfield({{"level0", "level.bse"}});
    addunit("first.wex", {});
    zu_str_copy(ptr_tbaseed.projectfile, "game.prj");
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    ASSERT_EQ(zu_baseed_saveproject("game.prj"), 0);
    const bytes first = readfile("game.prj");
    ptr_tbaseed.base = zu_base_new();
    zu_base_setname(ptr_tbaseed.base, "level");
    zu_str_copy(ptr_tbaseed.basefile, "level.bse");
    addunit("second.wex", {});
    EXPECT_EQ(zu_baseed_saveprojectfile(), 1);
    EXPECT_EQ(readfile("game.prj.bak"), first);
    EXPECT_GT(zu_file_getsize("level.bse"), 0);
    zu_baseed_freeproject();
    zu_baseed_loadproject(nullptr, "game.prj");
    EXPECT_EQ(zu_baseed_getnbbasic(), 2);

    // Refused twice: the first answer retries, the second gives up with a
    // red line and the old file whole.
    const bytes second = readfile("game.prj");
    addunit("third.wex", {});
    zu_str_copy(ptr_tbaseed.projectfile, "game.prj");
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    // Each safe save in turn passes (p) or fails (f): the ".bak" copy
    // first, then the writes of the project.
    static std::string plan;
    static size_t step;
    zu_file_safehook = [](int at, int) {
        if (at != ZU_FILE_SAFE_SYNC) return 0;
        return step < plan.size() && plan[step++] == 'f' ? 1 : 0;
    };
    plan = "pff";
    step = 0;
    zu_winbox_pushanswer("0");
    zu_winbox_pushanswer("-1");
    EXPECT_EQ(zu_baseed_saveprojectfile(), -1);
    EXPECT_EQ(step, 3u);
    EXPECT_TRUE(printed("zu_baseed_saveprojectfile: cannot write game.prj", 3));
    EXPECT_EQ(readfile("game.prj"), second);
    // Retried once: written.
    plan = "pfp";
    step = 0;
    zu_winbox_pushanswer("0");
    EXPECT_EQ(zu_baseed_saveprojectfile(), 1);
    EXPECT_NE(readfile("game.prj"), second);
    // Without its ".bak" copy the old file is not written over.
    const bytes third = readfile("game.prj");
    addunit("fourth.wex", {});
    plan = "f";
    step = 0;
    EXPECT_EQ(zu_baseed_saveprojectfile(), -1);
    EXPECT_TRUE(printed("cannot write game.prj.bak", 2));
    EXPECT_EQ(readfile("game.prj"), third);
}

// Without a file name the save asks for one; the name and the folder are
// remembered only when written.
TEST_F(BaseedProjectTest, SaveWithoutANameRunsSaveAs)
{
    addunit("a.wex", {});
    zu_winbox_pushanswer("");
    EXPECT_EQ(zu_baseed_saveprojectfile(), 0);
    EXPECT_STREQ(ptr_tbaseed.projectfile, "");
    zu_winbox_pushanswer("named.prj");
    EXPECT_EQ(zu_baseed_saveprojectfile(), 1);
    EXPECT_STREQ(ptr_tbaseed.projectfile, "named.prj");
    EXPECT_GT(zu_file_getsize("named.prj"), 0);
    tstr here;
    zu_file_getcurrentdirectory(here);
    EXPECT_STREQ(ptr_tbaseed.workingdirectory, here);
}

TEST_F(BaseedProjectTest, CloseAsksOnlyWhenAProjectIsOpen)
{
    ptr_tbaseed.base = zu_base_new();
    zu_str_copy(ptr_tbaseed.basefile, "x.bse");
    zu_baseed_closeproject(nullptr); // no answer queued: it must not ask
    EXPECT_EQ(ptr_tbaseed.base, nullptr) << "the edited base is closed with the project";
    EXPECT_STREQ(ptr_tbaseed.basefile, "");

    addunit("a.wex", {});
    zu_str_copy(ptr_tbaseed.projectfile, "kept.prj");
    zu_winbox_pushanswer("-1"); // do not save
    zu_baseed_closeproject(nullptr);
    EXPECT_EQ(zu_baseed_getnbbasic(), 0);
    EXPECT_EQ(zu_file_getsize("kept.prj"), 0);
    EXPECT_STREQ(ptr_tbaseed.projectfile, "kept.prj") << "the name outlives the project";

    addunit("a.wex", {});
    zu_winbox_pushanswer("0"); // save, then the save-as dialog
    zu_winbox_pushanswer("saved.prj");
    zu_str_copy(ptr_tbaseed.projectfile, "");
    zu_baseed_exit();
    EXPECT_GT(zu_file_getsize("saved.prj"), 0);
}

// The level list stops at the first missing number; the chosen level is
// loaded with its helper model; a cancel leaves no base but the project.
TEST_F(BaseedProjectTest, LoadOffersTheLevelsInOrder)
{
    zu_tbase *level = zu_base_new();
    zu_base_setname(level, "first");
    ASSERT_EQ(zu_base_save(level, "first.bse"), 0);
    zu_base_free(level);
    openfield({{"level0", "first.bse"}, {"level2", "third.bse"}, {"level1", "first.bse,nohelper.scn"},
               {"level4", "/etc/passwd"}});
    addunit("u.wex", {"print 1"});
    ASSERT_EQ(zu_baseed_saveproject("game.prj"), 0);
    zu_baseed_freeproject();

    zu_winbox_pushanswer("game.prj");
    zu_winbox_pushanswer("0");
    zu_tbase *base = zu_baseed_loadprojectfile(nullptr);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, ptr_tbaseed.base);
    EXPECT_STREQ(zu_base_getname(base), "first");
    EXPECT_STREQ(ptr_tbaseed.basefile, "first.bse");
    EXPECT_STREQ(ptr_tbaseed.projectfile, "game.prj");
    EXPECT_EQ(zu_baseed_getnbbasic(), 1);

    // Three levels listed (0, 1, 2); the fourth number is missing.
    zu_winbox_pushanswer("-1"); // the open project: do not save
    zu_winbox_pushanswer("game.prj");
    zu_winbox_pushanswer("3");
    base = zu_baseed_loadprojectfile(base);
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(ptr_tbaseed.base, nullptr);
    EXPECT_EQ(zu_baseed_getnbbasic(), 1) << "the project loads all the same";
    EXPECT_NE(ptr_tbaseed.projectfield, nullptr);

    // The third level's file is missing: a red line, no base.
    zu_winbox_pushanswer("-1");
    zu_winbox_pushanswer("game.prj");
    zu_winbox_pushanswer("2");
    EXPECT_EQ(zu_baseed_loadprojectfile(nullptr), nullptr);
    EXPECT_TRUE(printed("zu_baseed_loadprojectfile: cannot load third.bse", 3));
}

// A level key naming a file outside the project is not loaded: the
// project save would write the level back to it.
TEST_F(BaseedProjectTest, LevelOutsideTheProjectIsRefused)
{
    openfield({{"level0", "../outside.bse"}});
    ASSERT_EQ(zu_baseed_saveproject("game.prj"), 0);
    zu_baseed_freeproject();
    zu_winbox_pushanswer("game.prj");
    zu_winbox_pushanswer("0");
    EXPECT_EQ(zu_baseed_loadprojectfile(nullptr), nullptr);
    EXPECT_TRUE(printed("level path refused: ../outside.bse", 3));
}

TEST_F(BaseedProjectTest, WorkingDirectoryCommands)
{
    zu_baseed_projectsetworkingdirectory(folder.c_str());
    EXPECT_EQ(std::string(zu_baseed_projectgetworkingdirectory()), folder);
    std::filesystem::create_directory("sub");
    zu_file_setcurrentdirectory("sub");
    zu_baseed_projectgotoworkingdirectory();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    // The selection keeps the folder the dialog left, also when cancelled.
    zu_file_setcurrentdirectory("sub");
    zu_winbox_pushanswer("");
    zu_baseed_projectselectworkingdirectory();
    EXPECT_EQ(std::filesystem::path(zu_baseed_projectgetworkingdirectory()), std::filesystem::current_path());
    zu_file_setcurrentdirectory(folder.c_str());
}

// Insert world: a chosen world file replaces the base's world; a cancel or
// a missing file leaves it; the working directory is current afterwards.
TEST_F(BaseedProjectTest, InsertWorldReplacesTheBasesWorld)
{
    zu_tworld3d *made = zu_world3d_new("outside");
    ASSERT_EQ(zu_world3d_save(made, "outside.wld", nullptr), 0);
    zu_world3d_free(made);
    zu_baseed_projectsetworkingdirectory(folder.c_str());
    std::filesystem::create_directory("sub");
    zu_tbase *b = zu_base_new();
    zu_tworld3d *first = zu_base_getworld3d(b);
    EXPECT_EQ(zu_baseed_insertworld3d(nullptr), 0); // no dialog
    for (const char *answer : {"", "missing.wld"}) {
        zu_winbox_pushanswer(answer);
        zu_baseed_insertworld3d(b);
        EXPECT_EQ(zu_base_getworld3d(b), first) << answer;
    }
    zu_file_setcurrentdirectory("sub");
    zu_winbox_pushanswer("../outside.wld");
    zu_baseed_insertworld3d(b);
    ASSERT_NE(zu_base_getworld3d(b), nullptr);
    EXPECT_STREQ(zu_world3d_getname(zu_base_getworld3d(b)), "outside");
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder));
    zu_base_free(b);
}

// With the key autoloadconfig on, the project save writes "project.cfg"
// and the level's text file beside the project, and the load reads them
// back into the keys and the chosen level.
TEST_F(BaseedProjectTest, AutoloadConfigTravelsWithSaveAndLoad)
{
    zu_tbase *level = zu_base_new();
    zu_base_setname(level, "keep");
    zu_base_insertmodel(level, "soldier");
    ASSERT_EQ(zu_base_save(level, "keep.bse"), 0);
    ptr_tbaseed.base = level;
    zu_str_copy(ptr_tbaseed.basefile, "keep.bse");
    openfield({{"autoloadconfig", "1"}, {"level0", "keep.bse"}, {"texturedir", "textures/"}});
    zu_str_copy(ptr_tbaseed.projectfile, "game.prj");
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    ASSERT_EQ(zu_baseed_saveproject("game.prj"), 0);
    EXPECT_EQ(zu_baseed_saveprojectfile(), 1);
    EXPECT_GT(zu_file_getsize("project.cfg"), 0);
    EXPECT_GT(zu_file_getsize("keep.cfg"), 0);
    zu_baseed_freeproject();

    // The keys file says otherwise than the project file: the load takes it.
    const bytes raw = readfile("project.cfg");
    std::string cfg(raw.begin(), raw.end());
    size_t at = cfg.find("textures/");
    ASSERT_NE(at, std::string::npos) << cfg;
    cfg.replace(at, 9, "pictures/");
    writefile("project.cfg", bytes(cfg.begin(), cfg.end()));
    zu_winbox_pushanswer("game.prj");
    zu_winbox_pushanswer("0");
    ASSERT_NE(zu_baseed_loadprojectfile(nullptr), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(ptr_tbaseed.projectfield, "texturedir"), "pictures/");
}

} // namespace
