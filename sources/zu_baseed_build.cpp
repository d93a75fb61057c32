// Velkoran Zu base editor: the project build. The script units of the open
// project are compiled when they changed, linked from their stored object
// code otherwise, and packed into the edited base's program; every
// intermediate file is a memory file.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_wextools.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

void zu_baseed_basicprint(const char *text) { zu_wextools_print(text); }

namespace {

// A unit's text as the build reads it: its buffer form, deciphered, and the
// names its include lines give. It is kept between builds for as long as
// the unit's document holds the same packed lines, because documents stay
// packed between uses: unpacking and packing every unit in every build was
// most of a build's time. A kept text serves only while the document's
// packed lines are byte for byte those it was read from, so it can never
// stand for another text, whatever became of the document.
struct tunittext {
    int32_t pack = -1;
    int32_t nbline = 0;
    std::string packed; // the packed line block the text was read from
    std::string text;   // lines each ended by a line feed
    std::vector<std::string> includes;
    // Read from a packed document without a password: its line attributes,
    // and the packed block they came from; whether every line ended within
    // its cell (the text then stands for the lines exactly).
    bool plain = false;
    bool exact = true;
    std::string packedattributes;
    std::vector<twbtexteditorxline> attributes;
    uint32_t checked = 0; // the build pass that last found it current
};
std::unordered_map<const zu_twbtexteditor *, tunittext> keptexts;
// The password the kept texts were deciphered with, wiped with them.
tstr keptpassword;
// Non-zero while a build runs, a number of its own: the units' documents
// do not change from its scan to its end, so a text found current once in
// it is current for the rest of it.
uint32_t buildpass = 0, lastbuildpass = 0;

void forgettexts(void)
{
    keptexts.clear();
    volatile char *p = keptpassword;
    for (size_t i = 0; i < sizeof keptpassword; i++)
        p[i] = 0;
}

// A document exactly as packing it with method 2 leaves it; reading such a
// document need not unpack it, and packing it again would give the same
// bytes.
bool packedplain(const zu_twbtexteditor *d)
{
    return d->pack == 2 && d->nbline > 0 && d->nbxline == d->nbline && d->nbbitmap == 0 && d->ptrline != nullptr;
}

bool stillcurrent(const tunittext &t, const zu_twbtexteditor *d)
{
    if (d->pack != t.pack || d->nbline != t.nbline) return false;
    if (d->nbline == 0) return true;
    return packedplain(d) && (size_t)d->linesize == t.packed.size() &&
           memcmp(d->ptrline, t.packed.data(), t.packed.size()) == 0;
}

// One line of text: its include name, if it is an include line, and its
// place in the buffer form.
void readline(tunittext &t, const char *row)
{
    t.text.append(row, strnlen(row, ZU_STRSIZE - 1));
    t.text.push_back('\n');
    tstr word, name;
    if (!zu_baseed_getfield(word, row, 0) || zu_str_cmpcase(word, "include") != 0) return;
    if (!zu_baseed_getfield(name, row, 1) || name[0] == 0) return;
    t.includes.emplace_back(name);
}

void readdocument(tunittext &t, zu_twbtexteditor *d)
{
    int n = zu_winbox_texteditorgetnbline(d);
    for (int line = 0; line < n; line++) {
        char *row = nullptr;
        int32_t colour = 0, picture = 0;
        zu_winbox_texteditorgetline(d, &row, &colour, &picture, line);
        if (row != nullptr) readline(t, row);
    }
}

// The unit's text, read again only when its document changed. The
// document is left packed with method 2, as every reading of a unit leaves
// it; one already so is read from a copy of its lines and left untouched.
const tunittext &textof(tbaseedbasic &u)
{
    tbaseed &e = ptr_tbaseed;
    if (strcmp(keptpassword, e.password) != 0) {
        forgettexts();
        zu_str_copy(keptpassword, e.password);
    }
    zu_twbtexteditor *d = u.document;
    static const tunittext none;
    if (d == nullptr) return none;
    tunittext &t = keptexts[d];
    if (buildpass != 0 && t.checked == buildpass) return t;
    if (stillcurrent(t, d)) {
        t.checked = buildpass;
        return t;
    }
    t = tunittext{};
    if (e.password[0] == 0 && packedplain(d)) {
        std::vector<char> lines((size_t)d->nbline * ZU_STRSIZE, 0);
        uint8_t *src = reinterpret_cast<uint8_t *>(d->ptrline), *dst = reinterpret_cast<uint8_t *>(lines.data());
        zu_crunch_unpack(&src, &dst, d->nbline * ZU_STRSIZE, d->pack, d->linesize);
        for (int line = 0; line < d->nbline; line++) {
            char *row = &lines[(size_t)line * ZU_STRSIZE];
            if (row[ZU_STRSIZE - 1] != 0) t.exact = false;
            row[ZU_STRSIZE - 1] = 0;
            readline(t, row);
        }
        // Attributes are packed byte-inverted, as the document keeps them.
        t.attributes.assign((size_t)d->nbline, twbtexteditorxline{0, 0});
        src = reinterpret_cast<uint8_t *>(d->ptrxline);
        dst = reinterpret_cast<uint8_t *>(t.attributes.data());
        if (d->ptrxline != nullptr && zu_crunch_unpack(&src, &dst, d->nbline * 8, d->pack, d->xlinesize) == 0) {
            for (twbtexteditorxline &x : t.attributes) {
                zu_sys_invertdata(&x.color, 4);
                zu_sys_invertdata(&x.numbitmap, 4);
            }
            t.packedattributes.assign(reinterpret_cast<const char *>(d->ptrxline), (size_t)d->xlinesize);
            t.plain = true;
        }
    } else if (e.password[0] != 0) {
        zu_twbtexteditor *copy = zu_winbox_texteditorcopy(d);
        zu_winbox_texteditordecrypt(copy, e.password);
        readdocument(t, copy);
        zu_winbox_texteditorfree(copy);
    } else {
        readdocument(t, d);
    }
    zu_winbox_texteditorcrunch(d, 2);
    t.pack = d->pack;
    t.nbline = d->nbline;
    if (packedplain(d)) t.packed.assign(reinterpret_cast<const char *>(d->ptrline), (size_t)d->linesize);
    t.checked = buildpass;
    return t;
}

// Kept texts of documents no unit holds any more.
void prunetexts(void)
{
    std::unordered_set<const zu_twbtexteditor *> held;
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        held.insert(ptr_tbaseed.basic[i].document);
    std::erase_if(keptexts, [&](const auto &kept) { return held.count(kept.first) == 0; });
}

// The dependency scan of one build: each unit is scanned once, and a unit
// met again while its own scan runs (an include cycle) counts as
// unchanged there.
enum tscanstate : int8_t { unscanned, scanning, scanned };
bool recompile(const tbaseedbasic &u) { return (u.flags & ZU_BASEED_BASICRECOMPILE) != 0; }
bool isheader(const tbaseedbasic &u) { return (u.flags & ZU_BASEED_BASICHEADER) != 0; }

bool headerchanged(void)
{
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        if (isheader(ptr_tbaseed.basic[i]) && recompile(ptr_tbaseed.basic[i])) return true;
    return false;
}

// A unit name as the case-ignoring comparison of names sees it.
std::string foldedname(const char *name)
{
    std::string folded(name, strnlen(name, ZU_STRSIZE - 1));
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z') c = (char)(c + 32);
    return folded;
}

// The units by name, as the case-ignoring comparison of names sees them,
// in unit order (a unit without a document has the name ""); kept between
// builds for as long as the units keep their names, which comparing the
// names costs far less than making the table again.
struct tnametable {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::vector<int>> units;
};
tnametable nametable;

const char *nameof(const tbaseedbasic &u)
{
    return u.document != nullptr ? zu_winbox_texteditorgetname(u.document) : "";
}

const tnametable &namesofunits(void)
{
    const tbaseed &e = ptr_tbaseed;
    tnametable &t = nametable;
    bool current = (int)t.names.size() == e.nbbasic;
    for (int i = 0; i < e.nbbasic && current; i++)
        current = t.names[i] == nameof(e.basic[i]);
    if (current) return t;
    t = tnametable{};
    for (int i = 0; i < e.nbbasic; i++) {
        t.names.emplace_back(nameof(e.basic[i]));
        t.units[foldedname(t.names.back().c_str())].push_back(i);
    }
    return t;
}

// The units of that name, null for none.
const std::vector<int> *unitsnamed(const tnametable &t, const char *name)
{
    auto found = t.units.find(foldedname(name));
    return found == t.units.end() ? nullptr : &found->second;
}

// One scan pass: each unit scanned once; the units found by name through
// a table instead of a walk of the unit list per include line; whether a
// header unit is marked, which only a scan of one can change while it runs.
struct tscan {
    std::vector<int8_t> state;
    const tnametable &names = namesofunits();
    bool header = false;
    tscan()
    {
        state.assign(ptr_tbaseed.nbbasic, unscanned);
        header = headerchanged();
    }
    // The first unit of that name that has a document.
    int find(const char *name) const
    {
        if (const std::vector<int> *units = unitsnamed(names, name))
            for (int i : *units)
                if (ptr_tbaseed.basic[i].document != nullptr) return i;
        return -1;
    }
};
tscan *activescan = nullptr;

void mark(tscan &scan, tbaseedbasic &u)
{
    u.flags |= ZU_BASEED_BASICRECOMPILE;
    if (isheader(u)) scan.header = true;
}

int scanunit(tscan &scan, int index)
{
    tbaseedbasic *units = ptr_tbaseed.basic;
    if (scan.state[index] == scanning) return 0;
    if (scan.state[index] == scanned) return recompile(units[index]) ? 1 : 0;
    scan.state[index] = scanning;
    if (scan.header) mark(scan, units[index]);
    // A copy: the scans below may read other texts into the kept ones.
    const std::vector<std::string> includes = textof(units[index]).includes;
    for (const std::string &name : includes) {
        int included = scan.find(name.c_str());
        // ptr_tbaseed.basic does not move during a scan.
        if (included >= 0 && scanunit(scan, included) != 0) mark(scan, units[index]);
    }
    scan.state[index] = scanned;
    return recompile(units[index]) ? 1 : 0;
}

// The program the last build gave its base, with the object code it was
// made of, so that the next build of that base writes into it only the
// units whose code changed: the program is megabytes, a one-unit change
// kilobytes. Blocks are told by their allocation id as well as their
// address: one freed and allocated again at the same address is another.
struct tgivenpart {
    const uint8_t *object = nullptr;
    int32_t id = -1;
    int32_t size = 0;
};
struct tgiven {
    zu_tbase *base = nullptr;
    const uint8_t *program = nullptr;
    int32_t id = -1;
    int32_t size = 0;
    std::vector<tgivenpart> parts;
};
tgiven given;

// Where the base still holds the program the last build gave it and the
// linked units have the sizes they had then: which of them hold the same
// code (non-zero), and the program to write into; else null.
uint8_t *givenprogram(zu_tbase *base, const std::vector<int> &linked, std::vector<uint8_t> &same)
{
    same.assign(linked.size(), 0);
    if (base == nullptr || base != given.base || given.id < 0 || linked.size() != given.parts.size())
        return nullptr;
    int size = 0;
    uint8_t *program = nullptr;
    zu_base_getwxz(base, &size, &program);
    if (program == nullptr || program != given.program || size != given.size || zu_mem_getid(program) != given.id)
        return nullptr;
    for (size_t k = 0; k < linked.size(); k++) {
        const tbaseedbasic &u = ptr_tbaseed.basic[linked[k]];
        const tgivenpart &part = given.parts[k];
        if (u.objectsize != part.size) return nullptr;
        same[k] = u.object == part.object && part.id >= 0 && zu_mem_getid(u.object) == part.id;
    }
    return program;
}

void rememberprogram(zu_tbase *base, const uint8_t *program, int size, const std::vector<int> &linked)
{
    given = tgiven{};
    if (base == nullptr || program == nullptr) return;
    given.base = base;
    given.program = program;
    given.id = zu_mem_getid(program);
    given.size = size;
    for (int i : linked) {
        const tbaseedbasic &u = ptr_tbaseed.basic[i];
        given.parts.push_back({u.object, zu_mem_getid(u.object), u.objectsize});
    }
}

bool belongs(const tbaseedbasic &u, zu_tbase *base)
{
    return u.level[0] == 0 || (base != nullptr && zu_str_cmpcase(u.level, zu_base_getname(base)) == 0);
}

bool builtfromtext(const tbaseedbasic &u, zu_tbase *base)
{
    return (u.flags & ZU_BASEED_BASICCOMPILE) != 0 && u.wxxname[0] == 0 && belongs(u, base);
}

int errors(void) { return zu_wextools_getnberrorfound(); }

// A copy of a memory file's bytes in a new block; null for an empty file.
uint8_t *copyfile(const char *name, int *size)
{
    void *p = nullptr;
    int n = 0;
    zu_filememory_getbuffer(name, &p, &n);
    *size = 0;
    if (p == nullptr || n <= 0) return nullptr;
    auto *copy = static_cast<uint8_t *>(zu_mem_alloc(n));
    memcpy(copy, p, n);
    *size = n;
    return copy;
}

int filesize(const char *name)
{
    int n = 0;
    zu_filememory_getbuffer(name, nullptr, &n);
    return n;
}

void writememory(const char *name, const void *bytes, int size)
{
    zu_filememory_uninstall(name);
    zu_filememory_directinstall(name, bytes, size);
}

// The units' texts as memory files, each mounted when the file layer first
// meets its name: a build that compiles one unit opens one or two of them,
// and copying in and removing all of them was a good part of its time.
// Whether each unit's text is mounted yet, and those mounted.
std::vector<bool> mountedtext;
std::vector<int> mountedunits;

void mountunits(const char *name)
{
    const std::vector<int> *units = unitsnamed(nametable, name);
    if (units == nullptr || units->empty() || mountedtext[(size_t)units->front()]) return;
    for (int i : *units) {
        const std::string &text = textof(ptr_tbaseed.basic[i]).text;
        zu_filememory_directinstall(nameof(ptr_tbaseed.basic[i]), text.data(), (int)text.size());
        mountedtext[(size_t)i] = true;
        mountedunits.push_back(i);
    }
}

} // namespace

int zu_baseed_compilebasicdependency(const char *name)
{
    if (name == nullptr) return 0;
    if (activescan != nullptr) {
        int index = activescan->find(name);
        return index < 0 ? 0 : scanunit(*activescan, index);
    }
    int index = zu_baseed_getnamedbasicindex(name);
    if (index < 0) return 0;
    // Outside a build one scan is its own pass.
    tscan scan;
    return scanunit(scan, index);
}

void zu_baseed_forgetbuildtexts(void) { forgettexts(); }

void zu_baseed_forgetbuildprogram(void) { given = tgiven{}; }

bool zu_baseed_basicsametext(const zu_twbtexteditor *kept, const zu_twbtexteditor *fresh)
{
    if (kept == nullptr || fresh == nullptr || ptr_tbaseed.password[0] != 0 ||
        strcmp(keptpassword, ptr_tbaseed.password) != 0)
        return false;
    auto found = keptexts.find(kept);
    if (found == keptexts.end()) return false;
    const tunittext &t = found->second;
    const int n = kept->nbline;
    if (!t.plain || !t.exact || !stillcurrent(t, kept) || (size_t)kept->xlinesize != t.packedattributes.size() ||
        memcmp(kept->ptrxline, t.packedattributes.data(), t.packedattributes.size()) != 0)
        return false;
    if (fresh->pack != 0 || fresh->nbxline != fresh->nbline || fresh->nbbitmap != 0 ||
        (fresh->nbline > 0 && (fresh->ptrline == nullptr || fresh->ptrxline == nullptr)))
        return false;
    if (fresh->nbline != n || strcmp(fresh->name, kept->name) != 0) return false;
    size_t at = 0;
    for (int i = 0; i < n; i++) {
        const char *row = fresh->ptrline + (size_t)i * ZU_STRSIZE;
        size_t length = strnlen(row, ZU_STRSIZE);
        if (length == ZU_STRSIZE || memchr(row, '\n', length) != nullptr) return false;
        if (t.text.size() < at + length + 1 || t.text.compare(at, length, row, length) != 0 || t.text[at + length] != '\n')
            return false;
        at += length + 1;
        if (fresh->ptrxline[i].color != t.attributes[i].color || fresh->ptrxline[i].numbitmap != t.attributes[i].numbitmap)
            return false;
    }
    return at == t.text.size();
}

const char *zu_baseed_basicbuildtext(int index, int *size)
{
    if (size != nullptr) *size = 0;
    if (index < 0 || index >= ptr_tbaseed.nbbasic) return nullptr;
    const std::string &text = textof(ptr_tbaseed.basic[index]).text;
    if (size != nullptr) *size = (int)text.size();
    return text.c_str();
}

int zu_baseed_compilebasic(zu_tbase *base)
{
    tbaseed &e = ptr_tbaseed;
    zu_baseed_basicprint("");
    zu_baseed_basicprint("Importing autosave basic...");
    zu_baseed_projectgotoworkingdirectory();
    for (int i = 0; i < e.nbbasic; i++)
        if ((e.basic[i].flags & ZU_BASEED_BASICAUTOSAVE) != 0) zu_baseed_basicreread(i);

    // The dependency scan on the units' texts, read again only where a
    // document changed. The texts become memory files, which the include
    // lines find before any disk file, only once something is to be
    // included: a build that compiles nothing needs none.
    const int n = e.nbbasic;
    prunetexts();
    buildpass = ++lastbuildpass == 0 ? ++lastbuildpass : lastbuildpass;
    tscan scan;
    activescan = &scan;
    for (int i = 0; i < n; i++) {
        zu_baseed_compilebasicdependency(nameof(e.basic[i]));
        textof(e.basic[i]);
    }
    activescan = nullptr;
    bool mounted = false;
    auto mount = [&] {
        if (mounted) return;
        mounted = true;
        namesofunits();
        mountedtext.assign((size_t)n, false);
        mountedunits.clear();
        zu_filememory_setsource(mountunits);
    };

    // The precompiled header. It is made of every header unit whenever one
    // changed: made of the changed ones alone it would lose the others'
    // declarations.
    zu_baseed_basicprint("");
    zu_baseed_basicprint("Precompiling headers...");
    zu_wextools_setflag(0);
    bool remake = e.precompiledheadersize == 0 || headerchanged();
    int included = 0;
    for (int i = 0; i < n && remake; i++)
        if ((e.basic[i].flags & ZU_BASEED_BASICHEADER) != 0) {
            mount();
            zu_wextools_includewex(nameof(e.basic[i]));
            included++;
        }
    tstr headerfile;
    zu_sys_getfiletmp(headerfile);
    zu_filememory_directcreate(headerfile);
    if (included > 0) {
        if (e.precompiledheader != nullptr) zu_mem_dealloc(e.precompiledheader);
        e.precompiledheader = nullptr;
        e.precompiledheadersize = 0;
        zu_wextools_precompilewph(headerfile);
        int size = 0;
        e.precompiledheader = copyfile(headerfile, &size);
        e.precompiledheadersize = size;
    } else if (e.precompiledheadersize > 0) {
        writememory(headerfile, e.precompiledheader, e.precompiledheadersize);
    }
    if (errors() == 0)
        for (int i = 0; i < n; i++)
            if ((e.basic[i].flags & ZU_BASEED_BASICHEADER) != 0) e.basic[i].flags &= ~ZU_BASEED_BASICRECOMPILE;

    // The link file is the linked classes one after the other: the build
    // keeps where each one's bytes are (the units' own object code) and
    // packs them straight from there, instead of moving every class through
    // a link file, a read of it and a packed file. The lines printed name
    // the same files as linking them one by one does.
    tstr linkfile;
    zu_sys_getfiletmp(linkfile);
    std::vector<bool> done(n, false);
    std::vector<int> linked; // units in link order
    if (errors() == 0) {
        zu_baseed_basicprint("");
        zu_baseed_basicprint("Compiling basic...");
        bool withheader = filesize(headerfile) > 0;
        zu_wextools_setflag(withheader ? 1 : 0);
        for (int i = 0; i < n; i++) {
            tbaseedbasic &u = e.basic[i];
            if (builtfromtext(u, base) && (recompile(u) || u.objectsize == 0)) {
                if (withheader) {
                    zu_wextools_loadstandardprecompiledheader();
                    zu_wextools_includewph(headerfile);
                }
                mount();
                zu_wextools_includewex(nameof(u));
                if (errors() != 0) break;
                tstr compiled;
                zu_sys_getfiletmp(compiled);
                zu_filememory_directcreate(compiled);
                zu_wextools_compilewex(compiled);
                if (errors() != 0) {
                    zu_filememory_uninstall(compiled);
                    break;
                }
                u.flags &= ~ZU_BASEED_BASICRECOMPILE;
                done[i] = true;
                if (u.object != nullptr) zu_mem_dealloc(u.object);
                int size = 0;
                u.object = copyfile(compiled, &size);
                u.objectsize = size;
                zu_wextools_printlinkwxx(linkfile, compiled, size);
                if (size > 0) linked.push_back(i);
                zu_filememory_uninstall(compiled);
            } else if (u.objectsize > 0 && u.object != nullptr && belongs(u, base)) {
                // Linked straight from the stored code: the temporary name
                // only names it in the console.
                tstr name;
                zu_sys_getfiletmp(name);
                zu_wextools_printlinkwxx(linkfile, name, u.objectsize);
                linked.push_back(i);
            }
        }
    }
    if (mounted) {
        zu_filememory_setsource(nullptr);
        std::sort(mountedunits.begin(), mountedunits.end());
        for (int i : mountedunits)
            zu_filememory_uninstall(nameof(e.basic[i]));
        mountedunits.clear();
    }
    buildpass = 0;

    if (errors() != 0) {
        zu_filememory_uninstall(headerfile);
        zu_baseed_basicprint("Errors found.");
        return 0;
    }
    tstr packed;
    zu_sys_getfiletmp(packed);
    zu_filememory_directcreate(packed);
    int pack = zu_sys_getpack();
    zu_sys_setpack(5);
    uint8_t *program = nullptr;
    int programsize = 0;
    if (!linked.empty()) {
        std::vector<const void *> parts;
        std::vector<int> sizes;
        for (int i : linked) {
            parts.push_back(e.basic[i].object);
            sizes.push_back(e.basic[i].objectsize);
        }
        std::vector<uint8_t> same;
        uint8_t *into = givenprogram(base, linked, same);
        program = zu_wextools_packwxzparts(packed, linkfile, parts.data(), sizes.data(), (int)parts.size(),
                                           &programsize, into, given.size, same.data());
    } else {
        // Nothing linked: the empty link file packed as it stands.
        zu_filememory_directcreate(linkfile);
        zu_wextools_packwxz(packed, linkfile);
        zu_filememory_uninstall(linkfile);
        program = copyfile(packed, &programsize);
    }
    zu_sys_setpack(pack);
    zu_filememory_uninstall(headerfile);
    // A program written in place is the one the base holds: setting it
    // again frees nothing.
    if (base != nullptr)
        zu_base_setwxz(base, programsize, program);
    else if (program != nullptr)
        zu_mem_dealloc(program);
    rememberprogram(base, program, programsize, linked);
    zu_filememory_uninstall(packed);
    // Only this build's units are up to date now: those of other levels
    // keep their marks, so that their level's next build compiles them.
    for (int i = 0; i < n; i++)
        if (done[i] || belongs(e.basic[i], base)) e.basic[i].flags &= ~ZU_BASEED_BASICRECOMPILE;
    zu_baseed_basicprint("Operations done.");
    return 0;
}

int zu_baseed_recompileallbasic(zu_tbase *base)
{
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++)
        ptr_tbaseed.basic[i].flags |= ZU_BASEED_BASICRECOMPILE;
    return zu_baseed_compilebasic(base);
}
