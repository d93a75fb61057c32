// Velkoran Zu script tools.
#include "zu_wextools.h"

#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_plugin.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_wex_bind.h"
#include "zu_wex_text.h"
#include "zu_xarray.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

twextools ptr_twextools;

int zu_wextools_install(void)
{
    memset(&ptr_twextools, 0, sizeof ptr_twextools);
    return 0;
}

void zu_wextools_uninstall(void) { zu_wextools_emptyinclude(); }

void zu_wextools_emptyinclude(void)
{
    zu_wextools_forgetincludesources();
    zu_mem_dealloc(ptr_twextools.include);
    ptr_twextools.include = nullptr;
    ptr_twextools.includesize = 0;
    ptr_twextools.includeword = 0;
}

namespace {

// Where each line of a text read with its directives expanded came from:
// from line line of the text (counted from 1) on, the lines of file from
// its line fileline on.
struct tsegment {
    int line;
    std::string file;
    int fileline;
};

// The segments of the latest text read by zu_wextools_readwex, and those
// of the include buffer, for compile error reports.
std::vector<tsegment> lastsegments, includesegments;

// Hands the compiler where the lines of a text come from.
void addsources(const std::vector<tsegment> &segments)
{
    for (const tsegment &g : segments)
        zu_wex_compileaddsource(g.line, g.file.c_str(), g.fileline);
}

void print(const char *text)
{
    zu_winbox_printconsol(text);
    if (++ptr_twextools.nbprint > 7) {
        ptr_twextools.nbprint = 0;
        zu_winbox_showconsol(-1, -1);
    }
}

// Reports name this module (none of its wrappers checks a handle).
constexpr char toolsfile[] = "sources/zu_wextools";

// The line is copied into the script's buffer (argument 2); the position
// is read and written back.
int greadline(int file, int size, char *text, int *position)
{
    tstr line;
    int r = zu_wextools_readline(file, size, line, position);
    if (text != nullptr) zu_str_copy(text, line);
    return r;
}

// The address of the native debugger.
void *gdebugger(void) { return reinterpret_cast<void *>(zu_wextools_debugger); }

} // namespace

void zu_wextools_ginstall(zu_twex *wexclass)
{
    if (wexclass == nullptr) return;
    // The class value 1 stands for no class: names go to the callback registry.
    zu_twex *c = wexclass == zu_ptr<zu_twex>(1) ? nullptr : wexclass;
    zu_wextools_moduleginstall(c);
    ZU_WEX_BIND(c, zu_wextools_install);
    ZU_WEX_BIND(c, zu_wextools_uninstall);
    ZU_WEX_BIND(c, zu_wextools_ginstall);
    ZU_WEX_BIND(c, zu_wextools_command);
    ZU_WEX_BIND(c, zu_wextools_registerplugincallback);
    ZU_WEX_BINDCHECKEDAS(c, "zu_wextools_readline", greadline, toolsfile, .handles = 0);
    // The size and the block go into arguments 1 and 2.
    ZU_WEX_BINDCHECKEDAS(c, "zu_wextools_readwex", zu_wextools_readwex, toolsfile, .handles = 0);
    ZU_WEX_BIND(c, zu_wextools_setflag);
    ZU_WEX_BIND(c, zu_wextools_getnberrorfound);
    ZU_WEX_BIND(c, zu_wextools_print);
    ZU_WEX_BIND(c, zu_wextools_printint);
    ZU_WEX_BIND(c, zu_wextools_printfloat);
    ZU_WEX_BIND(c, zu_wextools_printvoid);
    ZU_WEX_BIND(c, zu_wextools_includewex);
    ZU_WEX_BIND(c, zu_wextools_includewph);
    ZU_WEX_BIND(c, zu_wextools_loadstandardprecompiledheader);
    ZU_WEX_BIND(c, zu_wextools_precompilewph);
    ZU_WEX_BIND(c, zu_wextools_compilewex);
    ZU_WEX_BIND(c, zu_wextools_linkwxx);
    ZU_WEX_BIND(c, zu_wextools_printwxxmemory);
    ZU_WEX_BIND(c, zu_wextools_packwxz);
    ZU_WEX_BIND(c, zu_wextools_packwxc);
    ZU_WEX_BIND(c, zu_wextools_killfile);
    ZU_WEX_BIND(c, zu_wextools_convertbintoc);
    ZU_WEX_BIND(c, zu_wextools_convertbintowex);
    ZU_WEX_BIND(c, zu_wextools_compile);
    ZU_WEX_BIND(c, zu_wextools_loadwex);
    ZU_WEX_BINDAS(c, "zu_wextools_debugger", gdebugger);
}

void zu_wextools_registerplugincallback(void) { zu_wextools_ginstall(zu_ptr<zu_twex>(1)); }

zu_twex *zu_wextools_loadwex(const char *filename)
{
    if (filename == nullptr) return nullptr;
    tstr extension;
    zu_str_getfileextension(extension, filename);
    if (zu_str_cmpcase(extension, "wex") == 0) return zu_wextools_compile(filename);
    // Every class of the file's link group is bound, not only the first:
    // a class file may carry several that call into each other.
    zu_twex *c = zu_wex_load(filename);
    int n = c != nullptr ? zu_wex_getnblink(c) : 0;
    for (int i = 0; i < n; i++)
        zu_wextools_ginstall(zu_wex_getlink(c, i));
    return c;
}

zu_twex *zu_wextools_compile(const char *filename)
{
    if (filename == nullptr || zu_file_getsize(filename) <= 0) return nullptr;
    zu_wextools_loadstandardprecompiledheader();
    // The source read with its imports and includes expanded (a game's main
    // file includes its others); headers it names join the working state.
    int size = 0;
    void *block = nullptr;
    zu_wextools_readwex(filename, &size, &block);
    addsources(lastsegments);
    zu_twex *c = zu_wextools_compiletext(block, size, 0);
    zu_mem_dealloc(block);
    return c;
}

namespace {
// The names the bindings register, folded to lower case as the class's
// operand table compares them, in an open-addressed set: binding a class
// looks every one of them up in the class, thousands of lookups that find
// nothing in a class that calls no engine operation. Gathered in the
// process's first binding round; host memory, so that it outlives engines.
struct tbindingnames {
    bool known = false;
    size_t count = 0;
    std::vector<std::string> slot = std::vector<std::string>(4096);
    // A bit for every case-folded CRC of a name (its low bits): an operand
    // text carries that CRC in its table, so most are ruled out without
    // folding them into a string of their own.
    std::vector<uint64_t> crcbits = std::vector<uint64_t>(CRCBITS / 64);
    static constexpr uint32_t CRCBITS = 1u << 18;
};
tbindingnames bindingnames;

size_t foldedslot(const std::vector<std::string> &slot, const std::string &name)
{
    uint32_t h = 2166136261u;
    for (char ch : name)
        h = (h ^ (uint8_t)ch) * 16777619u;
    size_t mask = slot.size() - 1, i = h & mask;
    while (!slot[i].empty() && slot[i] != name)
        i = (i + 1) & mask;
    return i;
}

std::string folded(const char *text)
{
    std::string f(text, strnlen(text, ZU_STRSIZE - 1));
    for (char &ch : f)
        if (ch >= 'A' && ch <= 'Z') ch = (char)(ch + 32);
    return f;
}

void recordbinding(const char *name, int, const char *)
{
    if (name == nullptr || name[0] == 0) return;
    tbindingnames &b = bindingnames;
    if ((b.count + 1) * 2 > b.slot.size()) {
        std::vector<std::string> larger(b.slot.size() * 2);
        for (std::string &n : b.slot)
            if (!n.empty()) larger[foldedslot(larger, n)] = std::move(n);
        b.slot.swap(larger);
    }
    std::string f = folded(name);
    uint32_t crc = zu_str_getcrccase(f.c_str()) & (tbindingnames::CRCBITS - 1);
    b.crcbits[crc / 64] |= (uint64_t)1 << (crc % 64);
    std::string &at = b.slot[foldedslot(b.slot, f)];
    if (at.empty()) {
        at = std::move(f);
        b.count++;
    }
}

// True when some operand of the class names a binding.
bool callsbinding(zu_twex *c)
{
    zu_tstringarray *texts = c->operandtext.get();
    int n = zu_stringarray_getnbstring(texts);
    // A hashed table keeps each text's case-folded CRC beside it.
    const tstringarrayentry *entry = nullptr;
    if (n > 0 && (texts->flags & ZU_STRINGARRAY_LISTMODE) == 0)
        entry = zu_ptr<tstringarrayentry>(texts->entry->pointer);
    const uint64_t *bits = bindingnames.crcbits.data();
    for (int i = 0; i < n; i++) {
        const char *t = zu_stringarray_getstring(texts, i);
        // Numbers and registers name no operation.
        if (t == nullptr || t[0] == 0 || t[0] == '$' || (t[0] >= '0' && t[0] <= '9') || t[0] == '-') continue;
        uint32_t crc = (entry != nullptr ? entry[i].hash : zu_str_getcrccase(t)) & (tbindingnames::CRCBITS - 1);
        if ((bits[crc / 64] >> (crc % 64) & 1) == 0) continue;
        if (!bindingnames.slot[foldedslot(bindingnames.slot, folded(t))].empty()) return true;
    }
    return false;
}

// Plug-ins bind names of their own, unknown here, on every class.
bool pluginsbind()
{
    if (zu_xarray_getnbcell(ptr_tplugin.library) > 0) return true;
    tstr name;
    for (tplugincallback *e = zu_plugin_callbackgetindexedfunction(0, name, nullptr); e != nullptr;
         e = zu_plugin_callbackgetnextfunction(e, name, nullptr))
        if (zu_str_cmpcase(name, "zu_externplugin_ginstallcb") == 0) return true;
    return false;
}

// Binds a compiled class as zu_wextools_ginstall does, skipping a class
// that names no binding once the names are known.
void bindcompiled(zu_twex *c)
{
    // Someone else listening to the bindings hears them all.
    if (zu_wex_recorder != nullptr || pluginsbind()) {
        zu_wextools_ginstall(c);
        return;
    }
    if (!bindingnames.known) {
        zu_wex_recorder = recordbinding;
        zu_wextools_ginstall(c);
        zu_wex_recorder = nullptr;
        bindingnames.known = true;
        return;
    }
    if (callsbinding(c)) zu_wextools_ginstall(c);
}
} // namespace

zu_twex *zu_wextools_compiletext(const void *text, int size, int withheader)
{
    if (withheader) zu_wextools_loadstandardprecompiledheader();
    zu_wex_precompile(zu_winbox_texteditorcreatefrombuffer(text, size));
    zu_twex *c = zu_wex_finishprecompilation();
    if (c == nullptr) return nullptr;
    int n = zu_wex_getnblink(c);
    for (int i = 0; i < n; i++)
        bindcompiled(zu_wex_getlink(c, i));
    return c;
}

void zu_wextools_loadstandardprecompiledheader(void)
{
    if (&zu_wextools_ghzsize == nullptr || zu_wextools_ghz == nullptr || zu_wextools_ghzsize <= 0) return;
    // The program carries the header packed and every compile loads it:
    // it is unpacked once.
    static std::vector<uint8_t> unpacked;
    tstr name;
    zu_sys_getfiletmp(name);
    if (unpacked.empty()) {
        zu_filememory_directinstall(name, zu_wextools_ghz, zu_wextools_ghzsize);
        void *bytes = nullptr;
        int size = 0;
        zu_packfile_load(name, nullptr, &bytes, &size, "");
        zu_filememory_uninstall(name);
        if (bytes == nullptr) return;
        unpacked.assign(static_cast<uint8_t *>(bytes), static_cast<uint8_t *>(bytes) + size);
        zu_mem_dealloc(bytes);
    }
    // Kept from an earlier load: laid down without a memory file's copy.
    if (zu_wex_compilelaykeptheader(unpacked.data(), (int)unpacked.size())) return;
    zu_filememory_directinstall(name, unpacked.data(), (int)unpacked.size());
    zu_wex_loadprecompiledheader(name);
    zu_filememory_uninstall(name);
}

int zu_wextools_readline(int file, int size, char *text, int *position)
{
    if (text == nullptr || position == nullptr) return -1;
    text[0] = 0;
    if (*position >= size) return -1;
    zu_file_seek(file, *position, 0);
    int n = 0, consumed = 0;
    while (*position + consumed < size && consumed < ZU_STRSIZE - 1) {
        int byte = 0;
        zu_file_readuint8(file, &byte);
        consumed++;
        if (zu_file_error != 0) {
            *position += consumed;
            text[0] = 0;
            return -1;
        }
        if (byte == 10) break;
        if (byte != 13) text[n++] = (char)byte;
    }
    text[n] = 0;
    *position += consumed;
    return 0;
}

namespace {

// The files being read by the directive expansion, outermost first.
std::vector<std::string> openfiles;

bool isopen(const char *name)
{
    for (const std::string &f : openfiles)
        if (zu_str_cmpcase(f.c_str(), name) == 0) return true;
    return false;
}

void warn(const char *text)
{
    zu_winbox_printcolorconsol(text, 0xF800);
    zu_winbox_showconsol(-1, -1);
}

// The file a directive names: as written, else beside the file that names it.
void locate(char *out, const char *name, const char *from)
{
    zu_str_copy(out, name);
    if (zu_file_getsize(out) > 0) return;
    const char *slash = strrchr(from, '/');
    if (slash == nullptr) return;
    tstr beside;
    snprintf(beside, sizeof beside, "%.*s/%.*s", (int)(slash - from), from, 400, name);
    if (zu_file_getsize(beside) > 0) zu_str_copy(out, beside);
}

// A text being read with its directives expanded, and its segments.
struct tsource {
    std::string text;
    int nbline = 0;
    std::vector<tsegment> segments;
};

void readsource(const char *filename, tsource &source);

// The next line of bytes from position on, as zu_wextools_readline reads it
// from a file of those bytes (a 10 byte ends it, 13 bytes go, at most 511
// bytes are taken); its length in n; false at their end.
bool takeline(const std::string &bytes, char *text, int &n, int &position)
{
    text[0] = 0;
    n = 0;
    int size = (int)bytes.size();
    if (position >= size) return false;
    const char *from = bytes.data() + position;
    int limit = size - position < ZU_STRSIZE - 1 ? size - position : ZU_STRSIZE - 1;
    const char *end = static_cast<const char *>(memchr(from, 10, (size_t)limit));
    int length = end != nullptr ? (int)(end - from) : limit;
    position += end != nullptr ? length + 1 : length;
    if (memchr(from, 13, (size_t)length) == nullptr) {
        memcpy(text, from, (size_t)length);
        n = length;
    } else {
        for (int i = 0; i < length; i++)
            if (from[i] != 13) text[n++] = from[i];
    }
    text[n] = 0;
    return true;
}

// False when the line's first field cannot be a directive's keyword: it
// starts after the spaces with a letter i or a quote, else there is none.
bool maybedirective(const char *line)
{
    while (*line == ' ')
        line++;
    return *line == 'i' || *line == 'I' || *line == '"' || *line == '\'';
}

// An import or include directive's expansion appended to the source.
void expand(tsource &source, bool import, const char *written, const char *from)
{
    tstr name, message;
    zu_str_copy(name, written);
    if (import && strncasecmp(name, "velkoran.", 9) != 0)
        for (char *p = name; *p != 0; p++)
            if (*p == '.') *p = '/';
    tstr path;
    locate(path, name, from);
    if (isopen(path) || (int)openfiles.size() >= ZU_WEXTOOLS_MAXDEPTH) {
        snprintf(message, sizeof message, "Error: '%s' of \"%.400s\" would read it again or nest too deep.",
                 import ? "import" : "include", path);
        zu_winbox_printcolorconsol(message, 0xF800);
        ptr_twextools.nberror++;
        return;
    }
    if (zu_wex_loadprecompiledheader(path) != 0) return;
    size_t before = source.text.size();
    readsource(path, source);
    if (source.text.size() == before)
        warn(import ? "Warning, import module not found!" : "Warning, include file not found!");
}

void readsource(const char *filename, tsource &source)
{
    int filesize = 0;
    int file = zu_file_openwhole(filename, &filesize);
    if (file < 0) return;
    std::string bytes((size_t)filesize, '\0');
    int n = zu_file_read(file, bytes.data(), filesize);
    zu_file_close(file);
    if (n <= 0) return;
    bytes.resize((size_t)n);
    // Read from a private copy, so that an expansion may open other files;
    // its lines are taken as zu_wextools_readline takes them from a file.
    // (The copy once was a memory file of a temporary name: the name is
    // still drawn, the classes' temporary names following the same count.)
    tstr copy;
    zu_sys_getfiletmp(copy);
    openfiles.emplace_back(filename);
    tstr line, keyword, name, message;
    int position = 0, fileline = 1, length = 0;
    bool resumed = true;
    while (takeline(bytes, line, length, position)) {
        // A new segment where this file's lines start or go on after an
        // expansion, or after a line too long for one text line.
        if (resumed) source.segments.push_back({source.nbline + 1, filename, fileline});
        resumed = false;
        // A zero byte ends the line's text, as it ends the line read.
        if (memchr(line, 0, (size_t)length) != nullptr) length = (int)strlen(line);
        source.text.append(line, (size_t)length);
        source.text.push_back(10);
        source.nbline++;
        if (position > 0 && bytes[(size_t)position - 1] == 10)
            fileline++;
        else
            resumed = true;
        if (!maybedirective(line) || zu_wex_getfield(keyword, line, 0) < 0) continue;
        bool include = zu_str_cmpcase(keyword, "include") == 0;
        bool import = zu_str_cmpcase(keyword, "import") == 0;
        if (!include && !import) continue;
        if (zu_wex_getfield(name, line, 1) < 0) name[0] = 0;
        if (include)
            snprintf(message, sizeof message, "Including:\"%.480s\"...", name);
        else
            snprintf(message, sizeof message, "Importing: %.480s", name);
        zu_wextools_print(message);
        int lines = source.nbline;
        expand(source, import, name, filename);
        if (source.nbline != lines) resumed = true;
    }
    openfiles.pop_back();
}

} // namespace

void zu_wextools_readwex(const char *filename, int *size, void **block)
{
    if (size != nullptr) *size = 0;
    if (block != nullptr) *block = nullptr;
    if (filename == nullptr || size == nullptr || block == nullptr) return;
    tsource source;
    readsource(filename, source);
    lastsegments = std::move(source.segments);
    if (source.text.empty()) return;
    void *result = zu_mem_alloc((int)source.text.size());
    memcpy(result, source.text.data(), source.text.size());
    *size = (int)source.text.size();
    *block = result;
}

void zu_wextools_includewex(const char *filename)
{
    if (filename == nullptr) return;
    tstr message;
    snprintf(message, sizeof message, "Including:\"%.480s\"...", filename);
    zu_wextools_print(message);
    int size = 0;
    void *block = nullptr;
    zu_wextools_readwex(filename, &size, &block);
    if (size <= 0 || block == nullptr) return;
    twextools &t = ptr_twextools;
    int lines = 0;
    for (int i = 0; i < t.includesize; i++)
        if (t.include[i] == 10) lines++;
    for (tsegment &g : lastsegments)
        includesegments.push_back({g.line + lines, g.file, g.fileline});
    // The first text read becomes the buffer as it stands.
    if (t.include == nullptr && t.includesize == 0) {
        t.include = static_cast<uint8_t *>(block);
        t.includesize = size;
        return;
    }
    uint8_t *grown = static_cast<uint8_t *>(zu_mem_alloc(t.includesize + size));
    if (t.includesize > 0) memcpy(grown, t.include, (size_t)t.includesize);
    memcpy(grown + t.includesize, block, (size_t)size);
    zu_mem_dealloc(t.include);
    zu_mem_dealloc(block);
    t.include = grown;
    t.includesize += size;
}

void zu_wextools_includewph(const char *filename)
{
    if (filename == nullptr) return;
    tstr message;
    snprintf(message, sizeof message, "Including:\"%.480s\"...", filename);
    zu_wextools_print(message);
    if (zu_file_getsize(filename) <= 0) return;
    if (zu_wex_loadprecompiledheader(filename) != 0) return;
    snprintf(message, sizeof message, "Error when loading precompiled header:\"%.460s\"", filename);
    zu_wextools_print(message);
    ptr_twextools.nberror++;
}

void zu_wextools_setflag(int flag)
{
    ptr_twextools.flags = flag;
    ptr_twextools.nberror = 0;
}

int zu_wextools_getnberrorfound(void) { return ptr_twextools.nberror; }

void zu_wextools_print(const char *text) { print(text == nullptr ? "" : text); }

void zu_wextools_printint(const char *text, int value)
{
    tstr line;
    snprintf(line, sizeof line, "%.480s:%d", text == nullptr ? "" : text, value);
    print(line);
}

void zu_wextools_printfloat(const char *text, float value)
{
    tstr number, line;
    zu_str_floattodec(number, value);
    snprintf(line, sizeof line, "%.400s:%.100s", text == nullptr ? "" : text, number);
    print(line);
}

void zu_wextools_printvoid(const char *text, void *value)
{
    tstr number, line;
    zu_str_longtodec(number, (int32_t)zu_addr32(value));
    snprintf(line, sizeof line, "%.400s:%.100s", text == nullptr ? "" : text, number);
    print(line);
}

// A source path as the source tree names it ("sources/zu_bitmap.cpp"), not
// as the build folder happened to reach it.
namespace {
const char *treepath(const char *file)
{
    const char *tree = nullptr;
    for (const char *p = strstr(file, "sources/"); p != nullptr; p = strstr(p + 1, "sources/"))
        if (p == file || p[-1] == '/') tree = p;
    return tree != nullptr ? tree : file;
}
} // namespace

namespace {
int runerrors = 0;
} // namespace

int zu_wextools_getnbrunerror(void) { return runerrors; }

void zu_wextools_error(const char *file, int line)
{
    runerrors++;
    tstr name = "", text;
    int32_t scriptline = 0;
    zu_wex_getcurrentclass(name, nullptr, nullptr, &scriptline);
    zu_winbox_printconsol("Wex execution error detected:");
    snprintf(text, sizeof text, "  Error WEX namespace:\"%.480s\"", name);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error WEX line:%d", scriptline);
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C file:\"%.480s\"", file == nullptr ? "" : treepath(file));
    zu_winbox_printconsol(text);
    snprintf(text, sizeof text, "  Error C line:%d", line);
    zu_winbox_printconsol(text);
}

void zu_wextools_forgetincludesources(void) { includesegments.clear(); }

void zu_wextools_addincludesources(void) { addsources(includesegments); }
