// The standard script header the programs carry: generated from the
// installers' registrations, it declares every registered operation and
// nothing else, with the types of their C++ signatures, and scripts call
// engine operations through it without declaring them.
#include "zu_test.h"

#include "zu_stringarray.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <fstream>
#include <set>
#include <string>

namespace {

class WexStandardHeaderTest : public ZuFolderTest {
  protected:
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_wex_install();
        zu_wextools_install();
    }
    void TearDown() override
    {
        zu_wextools_uninstall();
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        ZuFolderTest::TearDown();
    }
};

std::set<std::string> registered;

void record(const char *name, int, const char *) { registered.insert(name); }

const twexfunction *declared(const char *name)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int i = zu_stringarray_getstringindex(s.functionname.get(), name);
    return i < 0 ? nullptr : &s.function[i];
}

const char *definevalue(const char *name)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int i = zu_stringarray_getstringindex(s.definename.get(), name);
    return i < 0 ? nullptr : static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), i, 0));
}

TEST_F(WexStandardHeaderTest, DeclaresExactlyTheRegisteredOperations)
{
    ASSERT_NE(&zu_wextools_ghzsize, nullptr);
    registered.clear();
    zu_twex *host = zu_wex_new("host");
    zu_wex_recorder = record;
    zu_wextools_ginstall(host);
    zu_wex_recorder = nullptr;
    zu_wex_free(host);
    ASSERT_GT(registered.size(), 100u);

    zu_wextools_loadstandardprecompiledheader();
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    std::set<std::string> names;
    for (int i = 0; i < s.nbfunction; i++)
        names.insert(zu_stringarray_getstring(s.functionname.get(), i));
    for (const std::string &r : registered)
        EXPECT_TRUE(names.count(r)) << r << " is registered but not declared";
    for (const std::string &n : names)
        EXPECT_TRUE(registered.count(n)) << n << " is declared but not registered";
    EXPECT_EQ((size_t)s.nbfunction, names.size()) << "a name is declared twice";

    // Types from the C++ signatures.
    const twexfunction *box = declared("zu_screen_drawbox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->callkind, 2);
    ASSERT_EQ(box->nbparameter, 13);
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(box->parameter[i].kind, 1);
    const twexfunction *printfloat = declared("zu_wextools_printfloat");
    ASSERT_NE(printfloat, nullptr);
    ASSERT_EQ(printfloat->nbparameter, 2);
    EXPECT_EQ(printfloat->parameter[0].kind, 3);
    EXPECT_EQ(printfloat->parameter[1].kind, 2);
    const twexfunction *execute = declared("zu_wex_execute");
    if (execute != nullptr) {
        EXPECT_EQ(execute->callkind, 3);
    }
    // A handle parameter names its type.
    int bitmap = zu_stringarray_getstringindex(s.typesname.get(), "zu_tbitmap");
    ASSERT_GE(bitmap, 0);
    EXPECT_GE(zu_stringarray_getstringindex(s.classtypeprefix.get(), "zu_bitmap"), 0);
    const twexfunction *freebitmap = declared("zu_bitmap_free");
    ASSERT_NE(freebitmap, nullptr);
    ASSERT_EQ(freebitmap->nbparameter, 1);
    EXPECT_EQ(freebitmap->parameter[0].typeindex, bitmap);

    EXPECT_STREQ(definevalue("zu_wex_tracedisable"), "-2");
    EXPECT_STREQ(definevalue("sizeof::long"), "8");
    EXPECT_STREQ(definevalue("sizeof::var"), "8");
    EXPECT_STREQ(definevalue("true"), "1");
}

TEST_F(WexStandardHeaderTest, ScriptsCallEngineOperationsThroughIt)
{
    std::ofstream("call.wex") << "dim n,int\nn = 6\nn = n * 7\nzu_wextools_printint \"string::answer\", n\nend n\n";
    zu_twex *c = zu_wextools_loadwex("call.wex");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    EXPECT_EQ(zu_test_consollines(1)[0], "answer:42");
    zu_wex_freelink(c);
}

} // namespace
