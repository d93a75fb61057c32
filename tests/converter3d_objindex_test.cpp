// OBJ faces that name no position (every index 0, or counted back while
// the position list is still empty) are checked before anything is kept
// for them: left out with a line, and a file of nothing else is refused
// without filling the memory.
#include "zu_test.h"

#include "zu_converter3d.h"
#include "zu_importer3d.h"

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace {

using Converter3dObjIndexTest = ZuFolderTest;

bool printed(const std::string &text)
{
    std::string all;
    for (const std::string &l : zu_test_consollines(8))
        all += l;
    return all.find(text) != std::string::npos;
}

int faces(zu_timporter3d *r)
{
    int n = 0;
    for (int i = 0; i < zu_importer3d_getnbobj(r); i++)
        n += zu_importer3d_objgetnbface(zu_importer3d_getobj(r, i));
    return n;
}

TEST_F(Converter3dObjIndexTest, FacesThatNameNoPositionAreLeftOut)
{
    struct tcase {
        const char *what;
        const char *text;
        int faces; // -1: the file is refused
        const char *line;
    };
    const tcase cases[] = {
        {"zeros and negatives before any position", "f 0 0 0\nf -1 -2 -3\nf 0 -1 0 -2\n", -1,
         "model.obj: 4 faces name no position (index 0, or counted back from an empty list); no face to import"},
        {"nameless faces among good ones", "f 0 -1 -2\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf -3 -2 -1\n", 2,
         "model.obj: 1 faces name no position (index 0, or counted back from an empty list) and were left out"},
        // Once positions are there, 0 and indices counted back past the
        // start keep to the list as they always did.
        {"zeros after positions", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 -9 3\n", 1, nullptr},
        // A positive index names a position still to come.
        {"positive indices before the positions", "f 1 2 3\nv 0 0 0\n", 1, nullptr},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream("model.obj") << c.text;
        testing::internal::CaptureStderr();
        zu_timporter3d *r = zu_converter3d_preimportobj("model.obj");
        std::string err = testing::internal::GetCapturedStderr();
        if (c.faces < 0) {
            EXPECT_EQ(r, nullptr);
        } else {
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(faces(r), c.faces);
            zu_importer3d_free(r);
        }
        if (c.line != nullptr) {
            EXPECT_NE(err.find(c.line), std::string::npos) << err;
            EXPECT_TRUE(printed(c.line));
        } else {
            EXPECT_EQ(err, "");
        }
    }
}

long maxresident()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss; // KiB
}

// Ten million faces of indices 0 and below: refused with its line, the
// memory grown by little more than the file it read (each face kept would
// cost far more than its ten bytes of text).
TEST_F(Converter3dObjIndexTest, MillionsOfNamelessFacesAreRefusedInLittleMemory)
{
    const long faces = 10000000;
    {
        std::ofstream out("huge.obj", std::ios::binary);
        std::string block;
        for (int i = 0; i < 100000; i++)
            block += "f 0 -1 -2\n";
        for (long i = 0; i < faces / 100000; i++)
            out << block;
    }
    long before = maxresident();
    testing::internal::CaptureStderr();
    zu_timporter3d *r = zu_converter3d_preimportobj("huge.obj");
    std::string err = testing::internal::GetCapturedStderr();
    long grown = maxresident() - before;
    EXPECT_EQ(r, nullptr);
    EXPECT_NE(err.find("huge.obj: 10000000 faces name no position"), std::string::npos) << err;
    // The file is 100 MB; kept faces would be over a gigabyte.
    EXPECT_LT(grown, 400L * 1024) << grown << " KiB";
    if (r != nullptr) zu_importer3d_free(r);
}

} // namespace
