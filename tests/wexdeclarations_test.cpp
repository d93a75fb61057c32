// Declarations in the spellings the generated code does not use, pinned
// byte for byte with what the compiler says of them: blanks around their
// operands, enumerations, members, globals and locals of every kind, calls
// written as statements, and the same lines with too few or too many
// operands. The directives read a plain line's fields their own way and
// every other line the general way; both must give what they gave.
#include "zu_test.h"
#include "zu_testwex.h"

#include "zu_wex.h"
#include "zu_wextools.h"

#include <string>
#include <vector>

namespace {

using lines = std::vector<std::string>;

class WexDeclarationsTest : public ZuWithWexTools<ZuDriverTest> {};

uint64_t compiled(const lines &source, bool header)
{
    std::string text;
    for (const std::string &x : source)
        text += x + "\n";
    if (header) return zu_testlinkhash(zu_wextools_compiletext(text.data(), (int)text.size(), 1));
    zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer(text.data(), (int)text.size()));
    return zu_testlinkhash(zu_wex_finishprecompilation());
}

struct tcase {
    const char *name;
    uint64_t hash; // the same with the standard header; 0: does not compile
    lines source;
    lines messages;
};

// Each case compiled bare and after the standard header: the same bytes,
// the same messages.
void expectpinned(const std::vector<tcase> &cases)
{
    for (bool header : {false, true})
        for (const tcase &k : cases) {
            zu_winbox_printconsol("-- mark --");
            uint64_t h = compiled(k.source, header);
            lines said = zu_testconsolsincemark();
            EXPECT_EQ(h, k.hash) << k.name << (header ? ", header" : "") << ": 0x" << std::hex << h;
            EXPECT_EQ(said, k.messages) << k.name << (header ? ", header" : "");
        }
}

TEST_F(WexDeclarationsTest, OddlySpelledDeclarationsCompileToPinnedBytes)
{
    const std::vector<tcase> cases = {
        {"blanks around operands",
         0x9494f073743c60f0ull,
         {"class blanks", "declarefunction int, g, int, a, float, b", "declarefunction float,h,float,x",
          "dim  n , int", "dim q,float", "n = g(n, q)", "q = h(q)", "g n,q", "end n", "function g, a, b",
          "dim t , int", "dim w,float", "t = a + 1", "w = b * 2.0", "return t", "endfunction", "function h,x",
          "dim s,string", "dim z,float", "z = x + 1.5", "return z", "endfunction"},
         {"Warning: 'endfunction', local variable not used: s.", "Line:22", "endfunction"}},
        {"enumerations, members and globals",
         0x2be7120b5d8719adull,
         {"class kinds", "enum 3", "dim first,4", "dim second,8", "endenum", "type rec, nothing", "dim a,int",
          "dim b,float", "dim c,16", "dim d,int8", "endtype", "dim r,rec", "dim v,void", "dim l,long",
          "dim s,string", "dim n,int", "mov r.a,second", "n = sizeof::rec + first", "end n"},
         {}},
        {"parameters of every kind",
         0xb0579c6b756db11dull,
         {"class params", "declarefunction nothing,f,float,x,void,p,string,s,int,i", "declarefunction void,k",
          "dim n,int", "dim fl,float", "dim v,void", "f fl,v,v,n", "v = k()", "end n", "function f,x,p,s,i",
          "dim y,float", "y = x + 1.0", "i = i + 1", "endfunction", "function k", "return 0", "endfunction"},
         {}},
        {"a dim with too few operands",
         0,
         {"class few", "dim x", "end 0"},
         {"Error: 'dim', invalid argument.", "Line:2", "dim x"}},
        {"a dim with too many operands",
         0,
         {"class many", "dim x,int,int", "end 0"},
         {"Error: 'dim', invalid argument.", "Line:2", "dim x,int,int"}},
        {"a function with a parameter too many",
         0,
         {"class over", "declarefunction int,f,int,a", "function f,a,b", "return a", "endfunction", "end 0"},
         {"Error: 'function', invalid argument", "Line:3", "function f,a,b"}},
        {"a call with an argument too few",
         0,
         {"class under", "declarefunction int,f,int,a,int,b", "dim n,int", "f n", "end n", "function f,a,b",
          "return a", "endfunction"},
         {"Error: 'autofunction_name', invalid argument", "Line:4", "f n"}},
        {"a local declared after a statement",
         0xfd05b32f50d0f325ull,
         {"class late", "declarefunction int,f,int,a", "function f,a", "a = a + 1", "dim t,int", "return a",
          "endfunction", "end 0"},
         {"Warning: 'endfunction', local variable not used: t.", "Line:7", "endfunction"}},
    };
    expectpinned(cases);
}

// Every function declares its parameters and locals anew, mostly by the
// names the function before used: the same names in other places, of
// other kinds, unused in one function and used in the next, hiding a
// global in one function and not in the next, a define or a parameter in
// between, must each compile as they would alone.
TEST_F(WexDeclarationsTest, LocalsNamedAgainInLaterFunctionsCompileToPinnedBytes)
{
    const lines twice = {"class twice",
                         "declarefunction int,f,int,a,int,b",
                         "declarefunction int,g,int,a,int,b",
                         "dim n,int",
                         "n = f(1, 2)",
                         "n = g(n, 3)",
                         "end n",
                         "function f,a,b",
                         "dim t,int",
                         "dim u,int",
                         "t = a + b",
                         "u = t * 2",
                         "return u",
                         "endfunction",
                         "function g,a,b",
                         "dim t,int",
                         "dim u,int",
                         "u = a + b",
                         "return u",
                         "endfunction"};
    const std::vector<tcase> cases = {
        {"the same locals, one unused the second time",
         0x13816b3322a3a2a0ull,
         twice,
         {"Warning: 'endfunction', local variable not used: t.", "Line:20", "endfunction"}},
        {"other places and kinds",
         0xb9a9e0ab8f4ea652ull,
         {"class places",
          "declarefunction int,f,int,a,float,b",
          "declarefunction int,g,float,a,int,b",
          "declarefunction float,h,int,a,float,b",
          "dim n,int",
          "dim x,float",
          "n = f(1, 2.0)",
          "n = g(x, n)",
          "x = h(n, x)",
          "end n",
          "function f,a,b",
          "dim t,int",
          "dim u,float",
          "t = a + 1",
          "u = b * 2.0",
          "t = t + u",
          "return t",
          "endfunction",
          "function g,a,b",
          "dim u,int",
          "dim t,float",
          "t = a + 1.5",
          "u = b + t",
          "return u",
          "endfunction",
          "function h,a,b",
          "dim t,int",
          "dim u,float",
          "t = a + 1",
          "return b",
          "endfunction"},
         {"Warning: 'endfunction', local variable not used: u.", "Line:31", "endfunction"}},
        {"a global hidden in one function and not the next",
         0xd993d79b4b2b2b41ull,
         {"class hidden",
          "declarefunction int,f,int,a",
          "declarefunction int,g,int,a",
          "declarefunction int,k,int,a",
          "dim t,float",
          "dim n,int",
          "n = f(1)",
          "n = g(n)",
          "n = k(n)",
          "end n",
          "function f,a",
          "dim t,int",
          "t = a * 3",
          "return t",
          "endfunction",
          "function g,a",
          "t = a * 3",
          "return a",
          "endfunction",
          "function k,a",
          "dim t,int",
          "t = a * 3",
          "return t",
          "endfunction"},
         {}},
        {"a parameter named as a local before, a define in between",
         0xe1f4f0d8c1a4f129ull,
         {"class between",
          "declarefunction int,f,int,a",
          "declarefunction int,g,float,t",
          "declarefunction int,h,int,a",
          "dim n,int",
          "n = f(1)",
          "n = g(2.5)",
          "n = h(n)",
          "end n",
          "function f,a",
          "dim t,int",
          "dim s,string",
          "t = a + 1",
          "return t",
          "endfunction",
          "function g,t",
          "dim a,int",
          "a = t * 2",
          "return a",
          "endfunction",
          "define s,7",
          "function h,a",
          "dim t,int",
          "t = a + s",
          "return t",
          "endfunction"},
         {"Warning: 'endfunction', local variable not used: s.", "Line:15", "endfunction"}},
    };
    expectpinned(cases);
}

} // namespace
