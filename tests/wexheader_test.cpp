// The standard script header the programs carry: generated from the
// installers' registrations, it declares every registered operation and
// nothing else, with the types of their C++ signatures, and scripts call
// engine operations through it without declaring them.
#include "zu_testwex.h"

#include "zu_stringarray.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_xarray.h"

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class WexStandardHeaderTest : public ZuWexToolsTest {};

// Filled by record while it is set as zu_wex_recorder. The test clears it first, since it outlives
// a single test.
std::set<std::string> registered;

void record(const char *name, int, const char *) { registered.insert(name); }

const twexfunction *declared(const char *name)
{
    // Looks the name up in the compiler's function table, by name and checksum, and returns the
    // entry in place, or null for a name the header doesn't declare.
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int i = zu_wex_compilefindfunction(name, zu_str_getcrccase(name));
    return i < 0 ? nullptr : &s.function[i];
}

const char *definevalue(const char *name)
{
    // Names and values of the defines are kept in two arrays with the same order, so the index
    // found in the first one picks the text from the second.
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    int i = zu_stringarray_getstringindex(s.definename.get(), name);
    return i < 0 ? nullptr : static_cast<const char *>(zu_xarray_getcell(s.definevalue.get(), i, 0));
}

TEST_F(WexStandardHeaderTest, DeclaresExactlyTheRegisteredOperations)
{
    ASSERT_NE(&zu_wextools_ghzsize, nullptr);
    registered.clear();
    // The installers bind to a class, so an otherwise empty one is made for them and freed again.
    // The recorder sees the names as they go by and must be unset before anything else registers.
    zu_twex *host = zu_wex_new("host");
    zu_wex_recorder = record;
    zu_wextools_ginstall(host);
    zu_wex_recorder = nullptr;
    zu_wex_free(host);
    // With an empty set the loop over the registered names below would pass without checking a
    // thing; this lower bound stops that.
    ASSERT_GT(registered.size(), 100u);

    zu_wextools_loadstandardprecompiledheader();
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    std::set<std::string> names;
    for (int i = 0; i < s.nbfunction; i++)
        names.insert(zu_wex_compilefunctionname(i));
    for (const std::string &r : registered)
        EXPECT_TRUE(names.count(r)) << r << " is registered but not declared";
    for (const std::string &n : names)
        EXPECT_TRUE(registered.count(n)) << n << " is declared but not registered";
    // The set drops repeated names, so it is smaller than the table's count as soon as one
    // operation is declared twice.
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
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the script is loaded. The script computes 6 * 7, prints it through an
    // engine operation it never declares, and returns it.
    std::ofstream("call.wex") << "dim n,int\nn = 6\nn = n * 7\nzu_wextools_printint \"string::answer\", n\nend n\n";
    zu_twex *c = zu_wextools_loadwex("call.wex");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    EXPECT_EQ(zu_wex_getvariabledresult(), 42);
    EXPECT_EQ(zu_test_consollines(1)[0], "answer:42");
    zu_wex_freelink(c);
}

// Every registration, with the signature it binds (empty when none).
struct tregistered {
    std::string name;
    int kind;
    std::string signature;
};
std::vector<tregistered> all;

void recordall(const char *name, int kind, const char *signature)
{
    // A registration without a signature arrives as null and is stored as an empty string, which
    // the test below uses to tell the two sorts apart.
    all.push_back({name, kind, signature != nullptr ? signature : ""});
}

// The parameters of a signature "result(parameter,...)": commas outside
// brackets (a callback's type has its own).
int parametercount(const std::string &signature)
{
    // For "int(int,void(int,int))" the comma inside the inner brackets is at depth 1 and isn't
    // counted, so the result is 2. The loop stops before the closing bracket. For "int()" nothing
    // but the brackets is there, any stays false and the result is 0 instead of 1.
    size_t open = signature.find('(');
    int depth = 0, n = 0;
    bool any = false;
    for (size_t i = open + 1; i + 1 < signature.size(); i++) {
        char ch = signature[i];
        if (ch == '(' || ch == '<') depth++;
        if (ch == ')' || ch == '>') depth--;
        if (ch == ',' && depth == 0) n++;
        if (ch != ' ') any = true;
    }
    return any ? n + 1 : 0;
}

// The result kind a declaration's result type stands for.
int declaredkind(const twexfunction *f)
{
    // The result type is field 1 of the stored declaration line. A declaration of "nothing" counts
    // as int, and a type that is neither float, int nor nothing counts as ZU_WEX_LONG, handles
    // among them.
    char type[ZU_STRSIZE] = "";
    zu_wex_getfield(type, f->line.get(), 1);
    std::string t = type;
    if (t == "float") return ZU_WEX_FLOAT;
    if (t == "int" || t == "nothing") return ZU_WEX_INT;
    return ZU_WEX_LONG;
}

TEST_F(WexStandardHeaderTest, EveryDeclarationHasItsWrappersParametersAndResultKind)
{
    all.clear();
    zu_twex *host = zu_wex_new("host");
    zu_wex_recorder = recordall;
    zu_wextools_ginstall(host);
    zu_wex_recorder = nullptr;
    zu_wex_free(host);
    zu_wextools_loadstandardprecompiledheader();

    std::set<std::string> seen;
    std::map<std::string, std::vector<std::string>> untyped;
    for (const tregistered &r : all) {
        // When a name is registered more than once, its first registration is the one compared.
        if (!seen.insert(r.name).second) continue;
        if (r.signature.empty()) {
            // The module is the name up to the first underscore after the "zu_" prefix: the search
            // starts at position 3, so zu_bitmap_free gives zu_bitmap.
            std::string module = r.name.substr(0, r.name.find('_', 3));
            untyped[module].push_back(r.name);
            continue;
        }
        const twexfunction *f = declared(r.name.c_str());
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_EQ(f->nbparameter, parametercount(r.signature)) << r.name << " binds " << r.signature;
        EXPECT_EQ(declaredkind(f), r.kind) << r.name << " is declared as " << f->line.get();
    }
    // Gathers one entry for each module, with its count and first name, so a failure points to the
    // installers concerned.
    std::string list;
    for (const auto &[module, names] : untyped)
        list += " " + module + " (" + std::to_string(names.size()) + ": " + names.front() + "...)";
    EXPECT_TRUE(untyped.empty()) << "registrations without a signature, declared from the engine headers' text:"
                                 << list;
}

// A script compiled with the standard header calls operations with
// arguments and uses their results.
struct tscriptcall {
    const char *name;
    const char *source; // ends with the value to check in $d0 or $f0
    int32_t d;
    float f;
    bool isfloat;
};

// The array script inserts two cells, which makes nb 2, stores 77 in the second and returns 77 + 2
// = 79. The cleared memory script reads the last of four integers in 16 bytes. Registering without
// a class gives -1.
const tscriptcall calls[] = {
    // 64 bytes take a cell of the smallest class: 124 usable.
    {"memory", "dim wp,void\ndim n,int\nwp = zu_mem_alloc(64)\nn = zu_mem_getsize(wp)\nzu_mem_dealloc wp\nend n\n", 124,
     0.0f, false},
    {"cleared memory",
     "dim wp,void\ndim n,int\nwp = zu_mem_clearalloc(16)\nn = zu_array_getcellint32(4, wp, 4, 3, 0)\n"
     "zu_mem_dealloc wp\nend n\n",
     0, 0.0f, false},
    {"array",
     "dim nb,int\ndim wp,void\ndim n,int\nzu_array_insertcellend nb, wp, 4\nzu_array_insertcellend nb, wp, 4\n"
     "zu_array_setcellint32 nb, wp, 4, 1, 0, 77\nn = zu_array_getcellint32(nb, wp, 4, 1, 0)\n"
     "n = n + nb\nzu_array_free nb, wp\nend n\n",
     79, 0.0f, false},
    {"sine", "dim qf,float\nqf = zu_eng3d_getfsin(1024)\nend qf\n", 0, 0.70710677f, true},
    {"cosine", "dim qf,float\nqf = zu_eng3d_getfcos(1024)\nend qf\n", 0, 0.70710677f, true},
    {"registration", "dim r,int\nr = zu_wex_registerintfunction(0, \"zu_sys_getrandom\", zu_sys_getrandom)\nend r\n",
     -1, 0.0f, false},
};

TEST_F(WexStandardHeaderTest, ScriptsCallOperationsWithArguments)
{
    for (const tscriptcall &call : calls) {
        SCOPED_TRACE(call.name);
        std::ofstream("call.wex") << call.source;
        zu_twex *c = zu_wextools_loadwex("call.wex");
        EXPECT_NE(c, nullptr) << "does not compile:\n" << call.source;
        // A script that doesn't compile is reported with its source, and the loop goes on, so one
        // run shows the state of all of them.
        if (c == nullptr) continue;
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        if (call.isfloat)
            EXPECT_NEAR(zu_wex_getvariablefresult(), call.f, 1e-4f);
        else
            EXPECT_EQ(zu_wex_getvariabledresult(), call.d);
        zu_wex_freelink(c);
    }
}

} // namespace
