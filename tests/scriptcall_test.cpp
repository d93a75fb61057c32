// Scripts compiled with the standard header call the operations of the
// driver, the input state, the files, the compression and the language
// itself with their arguments: values go in, results and out-arguments
// come back into the script's variables.
#include "zu_testwex.h"

#include "zu_wex.h"
#include "zu_wextools.h"

#include <fstream>

namespace {

class ScriptCallTest : public ZuWexToolsTest {};

struct tcall {
    const char *name;
    const char *source; // ends with the int to check in $d0
    int32_t d;
};

const tcall calls[] = {
    // The handle and the value read come back through their arguments.
    {"file int",
     "dim h,int\ndim v,int\nzu_file_open \"string::t.bin\", h, 0\nzu_file_writeint h, 1234\nzu_file_close h\n"
     "zu_file_open \"string::t.bin\", h, 1\nzu_file_readint h, v\nzu_file_close h\nend v\n",
     1234},
    {"file float",
     "dim h,int\ndim f,float\ndim n,int\nzu_file_open \"string::t.bin\", h, 0\nzu_file_writefloat h, 2.5\n"
     "zu_file_close h\nzu_file_open \"string::t.bin\", h, 1\nzu_file_readfloat h, f\nzu_file_close h\n"
     "f = f * 4\nn = f\nend n\n",
     10},
    {"file open fails", "dim h,int\nh = 5\nzu_file_open \"string::\", h, 1\nend h\n", -1},
    // Packed size and cursors come back; poke and peek at an offset.
    {"crunch",
     "dim src,void\ndim pk,void\ndim out,void\ndim s,void\ndim d,void\ndim n,int\n"
     "src = zu_mem_clearalloc(64)\nn = zu_crunch_getsize(64)\npk = zu_mem_alloc(n)\nout = zu_mem_alloc(64)\n"
     "zu_sys_setint src, 8, 4242\nn = 64\nzu_crunch_pack src, 0, pk, 0, n, 3\ns = pk\nd = out\n"
     "zu_crunch_unpack s, d, 64, 3\nn = zu_sys_getint(out, 8)\nzu_mem_dealloc src\nzu_mem_dealloc pk\n"
     "zu_mem_dealloc out\nend n\n",
     4242},
    {"null address", "dim n,int\nn = 3\nn = zu_sys_getint(0, 0)\nend n\n", 0},
    // Outputs the device always writes.
    {"date", "dim d,int\ndim t,int\nd = 5\nzu_driver_getdate d, t\nend d\n", 0},
    {"cursor offset",
     "dim x,int\ndim y,int\ndim n,int\nzu_mouse_setcursoroffset 3, 4\n"
     "zu_mouse_getcursoroffset x, y\nn = x * 10\nn = n + y\nend n\n",
     34},
    {"network read", "dim v,int\nv = 9\nzu_network_readint 0, v, 0\nend v\n", 0},
    // The data stack: a popped float lands in an int as its integer part;
    // an empty stack leaves the variable alone.
    {"pop", "dim n,int\nzu_wex_pushfloat 2.5\nzu_wex_popint n\nend n\n", 2},
    {"pop empty", "dim n,int\nn = 7\nzu_wex_popint n\nend n\n", 7},
    // A label taken by its name as written, found in the running class.
    {"label",
     "dim c,void\ndim a,int\ndim l,int\ndim n,int\nn = 1\nstart:\nzu_wex_getcurrentclass 0, c, a, l\n"
     "n = zu_wex_getlabeladress(c, start)\nend n\n",
     1},
};

TEST_F(ScriptCallTest, ArgumentsAndOutArgumentsReachTheScript)
{
    for (const tcall &call : calls) {
        SCOPED_TRACE(call.name);
        std::ofstream("call.wex") << call.source;
        zu_twex *c = zu_wextools_loadwex("call.wex");
        EXPECT_NE(c, nullptr) << "does not compile:\n" << call.source;
        if (c == nullptr) continue;
        EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
        EXPECT_EQ(zu_wex_getvariabledresult(), call.d);
        zu_wex_freelink(c);
    }
}

} // namespace
