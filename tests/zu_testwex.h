// Helpers of the compiler's tests: source text in, the class or the
// generated lines out, and declarations laid into the compiler's working
// state the way a precompiled header would leave them.
#pragma once

#include "zu_test.h"
#include "zu_testchunk.h"
#include "zu_testhash.h"

#include "zu_array.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wex_text.h"
#include "zu_wextools.h"
#include "zu_stringarray.h"
#include "zu_xarray.h"

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// A fixture with the script tools installed over another fixture's
// set-up: tests that drive a module's bindings from scripts.
template <class Base> class ZuWithWexTools : public Base {
  protected:
    void SetUp() override
    {
        Base::SetUp();
        zu_wex_install();
        zu_wextools_install();
    }
    void TearDown() override
    {
        zu_wextools_uninstall();
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        Base::TearDown();
    }
};

// Scripts built and run through the script tools, in a folder of their own.
using ZuWexToolsTest = ZuWithWexTools<ZuFolderTest>;

// The console lines printed since the last "-- mark --" line.
inline std::vector<std::string> zu_testconsolsincemark()
{
    std::vector<std::string> since;
    for (const std::string &l : zu_test_consollines(ZU_WINBOX_CONSOLNBLINE)) {
        if (l == "-- mark --")
            since.clear();
        else
            since.push_back(l);
    }
    return since;
}

// The saved classes of c's link group hashed with FNV-1a, the hash the
// byte pins keep; the group is freed. 0 for no class.
inline uint64_t zu_testlinkhash(zu_twex *c)
{
    if (c == nullptr) return 0;
    uint64_t h = zu_testhash::start;
    int n = zu_wex_getnblink(c);
    for (int i = 0; i < n; i++) {
        zu_twex *k = zu_wex_getlink(c, i);
        zu_testchunk::bytes b = zu_testchunk::written([k](int f) { zu_wex_savechunck(k, f); });
        h = zu_testhash::fnv(h, b.data(), b.size());
    }
    zu_wex_freelink(c);
    return h;
}

// The lines compiled from a file through the script tools (and so with
// the standard header) and run from the class's start: the int the script
// ends with, or -99 when it does not compile.
inline int32_t zu_testrunwexfile(const std::vector<std::string> &lines)
{
    std::string path = zu_test_tempfile(".wex");
    {
        std::ofstream out(path);
        for (const std::string &l : lines)
            out << l << "\n";
    }
    zu_twex *c = zu_wextools_loadwex(path.c_str());
    remove(path.c_str());
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return -99;
    EXPECT_EQ(zu_wex_execute(c, 0, 0, 0.0f, nullptr), 0);
    int32_t result = zu_wex_getvariabledresult();
    zu_wex_freelink(c);
    return result;
}

// The compiler runs with the language installed and every class freed after.
class ZuWexTest : public ZuDriverTest {
  protected:
    void SetUp() override
    {
        ZuDriverTest::SetUp();
        zu_wex_install();
    }
    void TearDown() override
    {
        zu_wex_finishprecompilation();
        zu_wex_freeall();
        ZuDriverTest::TearDown();
    }
};

// A new document holding the lines.
inline zu_twbtexteditor *zu_testdocument(const std::vector<std::string> &lines)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    for (size_t i = 0; i < lines.size(); i++)
        zu_winbox_texteditorinsertline(d, lines[i].c_str(), 0, 0, (int)i);
    return d;
}

// One pass over the lines and the finishing step: the class, or null.
inline zu_twex *zu_testcompile(const std::vector<std::string> &lines)
{
    zu_wex_precompile(zu_testdocument(lines));
    return zu_wex_finishprecompilation();
}

// The working state of a compilation with no line read yet, so that tests
// can lay declarations into it; zu_wex_finishprecompilation releases it.
inline zu_twex *zu_teststartcompile()
{
    zu_wex_precompile(zu_testdocument({}));
    // The empty pass ended with its "end(0)": start the class afresh.
    zu_twex *c = ptr_twexcontainer.compiledclass.get();
    for (int i = 0; i < c->nbinstruction; i++)
        if (!zu_wex_compilesharedoperands(c->instruction[i].operand.get()))
            zu_mem_dealloc(c->instruction[i].operand.get());
    void *block = c->instruction.get();
    zu_array_freedebug(&c->nbinstruction, &block, __FILE__, __LINE__);
    c->instruction.address = 0;
    zu_stringarray_free(c->operandtext.get());
    zu_p32set(c->operandtext, zu_stringarray_new());
    ptr_twexcontainer.compiler.linecounter = 0;
    return c;
}

// A named text in a table made on first use.
inline int zu_testinsert(zu_p32<zu_tstringarray> &table, const char *text)
{
    if (!table) zu_p32set(table, zu_stringarray_new());
    // Declared as a directive would: the answers kept about names go stale.
    zu_wex_compiledeclared();
    return zu_stringarray_insertstring(table.get(), text);
}

inline void zu_testdefine(const char *name, const char *value)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    zu_testinsert(s.definename, name);
    if (!s.definevalue) zu_p32set(s.definevalue, zu_xarray_newarray(ZU_STRSIZE));
    zu_str_copy(static_cast<char *>(zu_xarray_insertcellend(s.definevalue.get())), value);
    zu_wex_compiledeclared();
}

// A declared function of the call kind, given by its declaration line, as
// «declarefunction int,myfunc,int,a,int,b».
inline void zu_testfunction(int callkind, const char *declaration)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    tstr name;
    zu_wex_getfield(name, declaration, 2);
    void *block = s.function.get();
    twexfunction *f = static_cast<twexfunction *>(zu_array_insertblockdebug(
        &s.nbfunction, &block, (int)sizeof(twexfunction), s.nbfunction, 1, __FILE__, __LINE__));
    s.function.address = zu_addr32(block);
    f->callkind = callkind;
    char *copy = static_cast<char *>(zu_mem_alloc((int)strlen(declaration) + 1));
    strcpy(copy, declaration);
    zu_p32set(f->line, copy);
    zu_testinsert(s.functionname, name);
}

// A declared type of the size, and a member of it.
inline int zu_testtype(const char *name, int size)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    if (!s.types) zu_p32set(s.types, zu_xarray_newarray((int)sizeof(twextype)));
    twextype *t = static_cast<twextype *>(zu_xarray_insertcellend(s.types.get()));
    t->size = size;
    zu_p32set(t->member, zu_xarray_newarray((int)sizeof(twexmember)));
    int i = zu_testinsert(s.typesname, name);
    zu_testinsert(s.typesizename, (std::string("sizeof::") + name).c_str());
    return i;
}

inline void zu_testmember(int type, const char *name, int code, int size, int offset)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    twextype *t = static_cast<twextype *>(zu_xarray_getcell(s.types.get(), type, 0));
    int index = zu_xarray_getnbcell(t->member.get());
    twexmember *m = static_cast<twexmember *>(zu_xarray_insertcellend(t->member.get()));
    int n = zu_testinsert(s.membername, name);
    m->nameindex = n;
    m->type = code;
    m->size = size;
    m->offset = offset;
    zu_stringarray_setuservalue(s.membername.get(), n, type);
    zu_stringarray_setuserid(s.membername.get(), n, index);
    zu_wex_compiledeclared();
}

inline twexlocal *zu_testlocal(const char *name, const char *replace, const char *type)
{
    twexcompilerstate &s = ptr_twexcontainer.compiler;
    if (!s.local) zu_p32set(s.local, zu_xarray_newarray((int)sizeof(twexlocal)));
    twexlocal *l = static_cast<twexlocal *>(zu_xarray_insertcellend(s.local.get()));
    zu_str_copy(l->name, name);
    zu_str_copy(l->replace, replace);
    zu_str_copy(l->type, type);
    l->nbuse = 0;
    zu_wex_compiledeclared();
    return l;
}

// The lines waiting on the macro-instruction stack, in the order they will
// be read; the stack is emptied.
inline std::vector<std::string> zu_testmacrolines()
{
    std::vector<std::string> lines;
    tstr line;
    while (zu_wex_compilepopmacroinstruction(line) == 0)
        lines.emplace_back(line);
    return lines;
}

// Instruction i as text: its keyword and its operand texts.
inline std::string zu_testinstruction(zu_twex *c, int i)
{
    const twexinstruction &ins = c->instruction[i];
    std::string s = ins.id >= 0 && ins.id < ZU_WEX_NBOPCODE ? ptr_twexcompiler[ins.id].text : "?";
    for (int k = 0; k < ins.nboperand; k++) {
        const char *t = zu_stringarray_getstring(c->operandtext.get(), ins.operand[k].text);
        s += (k == 0 ? " " : ",");
        s += t != nullptr ? t : "?";
    }
    return s;
}

inline std::vector<std::string> zu_testinstructions(zu_twex *c)
{
    std::vector<std::string> out;
    for (int i = 0; i < c->nbinstruction; i++)
        out.push_back(zu_testinstruction(c, i));
    return out;
}

// The value of global variable name.
inline uint32_t zu_testvariable(const char *name)
{
    int v = zu_stringarray_getstringindex(ptr_twexcontainer.variablename.get(), name);
    return v < 0 ? 0xDEADBEEFu : ptr_twexcontainer.variable[v].value;
}

inline float zu_testfloatvariable(const char *name)
{
    uint32_t w = zu_testvariable(name);
    float f;
    memcpy(&f, &w, 4);
    return f;
}
