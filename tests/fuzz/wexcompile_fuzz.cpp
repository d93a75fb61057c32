// Compiles arbitrary text as a Wex source and runs nothing: every
// directive, statement, template and expression must either compile or
// give an error, never overrun a text or keep memory after the class and
// the compiler's state are released.
// Input: the source text, lines separated by newlines.
#include "zu_driver.h"
#include "zu_mem.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <string>

void zu_fuzz_seeds(const char *folder);

namespace {

const char *const seeds[] = {
    "declarefunction int,fact,int,n\nfact 5\nend $d0\nfunction fact,n\ndim t,int\nif n, <=, 1\nreturn 1\nendif\n"
    "mov t,n\nsub t,1\nfact t\nmul $d0,n\nreturn $d0\nendfunction\n",
    "dim i,int\ndim j,int\ndim n,int\nwhile i, <, 5\nadd i,1\nif i, ==, 2\ncontinue\nendif\n"
    "for j, 0, ==, 10, 1\nif j, ==, 3\nbreak\nendif\nadd n,1\nnext\nwend\nend n\n",
    "dim k,int\ndim r,int\nselect k\ncase 1\nmov r,10\ncase 3\nmov r,30\ndefault\nmov r,99\nendselect\nend r\n",
    "dim v,int\ndim r,int\nif v, >, 1, and, v, <, 5\nmov r,1\nelseif v, ==, 2\nmov r,2\nelse\nmov r,3\nendif\n",
    "type point, nothing\ndim ptx,int\ndim pty,int\nendtype\ntype point3, point\ndim z,float\nendtype\n"
    "dim p,point3\ndim buf,string\nmov p,buf\nmov p.pty,7\n",
    "template swap, $x, $y\nmov $d1,$x\nmov $x,$y\nmov $y,$d1\nendtemplate\ndim a,int\ndim b,int\nswap a, b\n",
    "enum 0\ndim a,4\ndim b,2\nendenum\ndefine width,320\nlabeldata tab\ndataint width,2,3\n"
    "labeldatabyte bytes\ndatabyte 1,2\ndatastring string::abc\nconststring hello,\"hi\"\n",
    "class player\nclasstype zu_sound, zu_tsound\ndim s,zu_tsound\nuseclass h, zu_sound\nconst speed,float\n"
    "group g\nendgroup\ninclude a.wxh\nresetlinecounter 100\n{\n}\nskip:\ndo\nloopwhile 1, ==, 0\n",
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_driver_start(nullptr, 16 << 20, "wexcompile_fuzz");
    zu_mem_nofreelist();
    zu_wex_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (64 << 10)) return 0;
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    std::string line;
    int n = 0;
    for (size_t i = 0; i <= size; i++) {
        if (i == size || data[i] == '\n') {
            if (line.size() > ZU_STRSIZE - 1) line.resize(ZU_STRSIZE - 1);
            zu_winbox_texteditorinsertline(document, line.c_str(), 0, 0, n++);
            line.clear();
        } else if (data[i] != 0) {
            line += (char)data[i];
        }
    }
    // The pass takes the document; finishing releases it with the state.
    zu_wex_precompile(document);
    zu_wex_finishprecompilation();
    zu_wex_freeall();
    return 0;
}

void zu_fuzz_seeds(const char *folder)
{
    int i = 0;
    for (const char *text : seeds) {
        std::string path = std::string(folder) + "/wexcompile_" + std::to_string(i++) + ".wex";
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr) continue;
        fwrite(text, 1, strlen(text), f);
        fclose(f);
    }
}
