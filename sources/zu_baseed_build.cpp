// Velkoran Zu base editor: the project build. The script units of the open
// project are compiled when they changed, linked from their stored object
// code otherwise, and packed into the edited base's program; every
// intermediate file is a memory file.
#include "zu_baseed.h"

#include "zu_base.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"
#include "zu_wextools.h"

#include <cstring>
#include <vector>

void zu_baseed_basicprint(const char *text) { zu_wextools_print(text); }

namespace {

// The dependency scan of one build: each unit is scanned once, and a unit
// met again while its own scan runs (an include cycle) counts as
// unchanged there. texts holds the units' plain texts for the build (null
// entries: the unit's document as stored).
enum tscanstate : int8_t { unscanned, scanning, scanned };
struct tscan {
    std::vector<int8_t> state;
    std::vector<zu_twbtexteditor *> texts;
    // Outside a build the documents read are packed again at once; a build
    // packs each one after turning it into its memory file, so that no
    // document is unpacked and packed twice.
    bool repack = true;
};
tscan *activescan = nullptr;

bool recompile(const tbaseedbasic &u) { return (u.flags & ZU_BASEED_BASICRECOMPILE) != 0; }

bool headerchanged(void)
{
    for (int i = 0; i < ptr_tbaseed.nbbasic; i++) {
        const tbaseedbasic &u = ptr_tbaseed.basic[i];
        if ((u.flags & ZU_BASEED_BASICHEADER) != 0 && recompile(u)) return true;
    }
    return false;
}

// The unit's text as the compiler must see it: deciphered with the
// password. A copy the caller frees, or null for the stored document.
zu_twbtexteditor *plaintext(const tbaseedbasic &u)
{
    if (ptr_tbaseed.password[0] == 0 || u.document == nullptr) return nullptr;
    zu_twbtexteditor *copy = zu_winbox_texteditorcopy(u.document);
    zu_winbox_texteditordecrypt(copy, ptr_tbaseed.password);
    return copy;
}

int scanunit(tscan &scan, int index)
{
    tbaseedbasic *units = ptr_tbaseed.basic;
    if (scan.state[index] == scanning) return 0;
    if (scan.state[index] == scanned) return recompile(units[index]) ? 1 : 0;
    scan.state[index] = scanning;
    if (headerchanged()) units[index].flags |= ZU_BASEED_BASICRECOMPILE;
    zu_twbtexteditor *text = scan.texts[index];
    zu_twbtexteditor *own = nullptr;
    if (text == nullptr) text = own = plaintext(units[index]);
    if (text == nullptr) text = units[index].document;
    int n = zu_winbox_texteditorgetnbline(text);
    for (int line = 0; line < n; line++) {
        char *row = nullptr;
        int32_t colour = 0, picture = 0;
        zu_winbox_texteditorgetline(text, &row, &colour, &picture, line);
        if (row == nullptr) continue;
        tstr word, name;
        if (!zu_baseed_getfield(word, row, 0) || zu_str_cmpcase(word, "include") != 0) continue;
        if (!zu_baseed_getfield(name, row, 1) || name[0] == 0) continue;
        int included = zu_baseed_getnamedbasicindex(name);
        // ptr_tbaseed.basic does not move during a scan.
        if (included >= 0 && scanunit(scan, included) != 0) units[index].flags |= ZU_BASEED_BASICRECOMPILE;
    }
    if (own != nullptr)
        zu_winbox_texteditorfree(own);
    else if (scan.repack && text == units[index].document)
        zu_winbox_texteditorcrunch(text, 2);
    scan.state[index] = scanned;
    return recompile(units[index]) ? 1 : 0;
}

bool belongs(const tbaseedbasic &u, zu_tbase *base)
{
    return u.level[0] == 0 || (base != nullptr && zu_str_cmpcase(u.level, zu_base_getname(base)) == 0);
}

bool builtfromtext(const tbaseedbasic &u, zu_tbase *base)
{
    return (u.flags & ZU_BASEED_BASICCOMPILE) != 0 && u.wxxname[0] == 0 && belongs(u, base);
}

const char *nameof(const tbaseedbasic &u)
{
    return u.document != nullptr ? zu_winbox_texteditorgetname(u.document) : "";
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

} // namespace

int zu_baseed_compilebasicdependency(const char *name)
{
    int index = zu_baseed_getnamedbasicindex(name);
    if (index < 0) return 0;
    if (activescan != nullptr) return scanunit(*activescan, index);
    // Outside a build one scan is its own pass.
    tscan scan;
    scan.state.assign(ptr_tbaseed.nbbasic, unscanned);
    scan.texts.assign(ptr_tbaseed.nbbasic, nullptr);
    return scanunit(scan, index);
}

int zu_baseed_compilebasic(zu_tbase *base)
{
    tbaseed &e = ptr_tbaseed;
    zu_baseed_basicprint("");
    zu_baseed_basicprint("Importing autosave basic...");
    zu_baseed_projectgotoworkingdirectory();
    for (int i = 0; i < e.nbbasic; i++)
        if ((e.basic[i].flags & ZU_BASEED_BASICAUTOSAVE) != 0) zu_baseed_basicreread(i);

    // The units' texts, deciphered, as memory files the include lines find
    // before any disk file; the dependency scan on the same texts.
    const int n = e.nbbasic;
    tscan scan;
    scan.state.assign(n, unscanned);
    scan.texts.assign(n, nullptr);
    scan.repack = false;
    for (int i = 0; i < n; i++)
        scan.texts[i] = plaintext(e.basic[i]);
    activescan = &scan;
    for (int i = 0; i < n; i++) {
        tbaseedbasic &u = e.basic[i];
        zu_baseed_compilebasicdependency(nameof(u));
        zu_twbtexteditor *text = scan.texts[i] != nullptr ? scan.texts[i] : u.document;
        void *buffer = nullptr;
        int32_t size = 0;
        zu_winbox_texteditorconverttobuffer(text, &buffer, &size);
        if (u.document != nullptr) zu_winbox_texteditorcrunch(u.document, 2);
        zu_filememory_directinstall(nameof(u), buffer, size);
        if (buffer != nullptr) zu_mem_dealloc(buffer);
    }
    activescan = nullptr;
    for (zu_twbtexteditor *t : scan.texts)
        if (t != nullptr) zu_winbox_texteditorfree(t);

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

    tstr linkfile;
    zu_sys_getfiletmp(linkfile);
    std::vector<bool> done(n, false);
    if (errors() == 0) {
        zu_baseed_basicprint("");
        zu_baseed_basicprint("Compiling basic...");
        bool withheader = filesize(headerfile) > 0;
        zu_wextools_setflag(withheader ? 1 : 0);
        zu_filememory_directcreate(linkfile);
        for (int i = 0; i < n; i++) {
            tbaseedbasic &u = e.basic[i];
            if (builtfromtext(u, base) && (recompile(u) || u.objectsize == 0)) {
                if (withheader) {
                    zu_wextools_loadstandardprecompiledheader();
                    zu_wextools_includewph(headerfile);
                }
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
                zu_wextools_linkwxx(linkfile, compiled);
                if (u.object != nullptr) zu_mem_dealloc(u.object);
                int size = 0;
                u.object = copyfile(compiled, &size);
                u.objectsize = size;
                zu_filememory_uninstall(compiled);
            } else if (u.objectsize > 0 && u.object != nullptr && belongs(u, base)) {
                tstr linked;
                zu_sys_getfiletmp(linked);
                zu_filememory_directinstall(linked, u.object, u.objectsize);
                zu_wextools_linkwxx(linkfile, linked);
                zu_filememory_uninstall(linked);
            }
        }
    }
    for (int i = 0; i < n; i++)
        zu_filememory_uninstall(nameof(e.basic[i]));

    if (errors() != 0) {
        zu_filememory_uninstall(linkfile);
        zu_filememory_uninstall(headerfile);
        zu_baseed_basicprint("Errors found.");
        return 0;
    }
    tstr packed;
    zu_sys_getfiletmp(packed);
    zu_filememory_directcreate(packed);
    int pack = zu_sys_getpack();
    zu_sys_setpack(5);
    zu_wextools_packwxz(packed, linkfile);
    zu_sys_setpack(pack);
    zu_filememory_uninstall(linkfile);
    zu_filememory_uninstall(headerfile);
    if (base != nullptr) {
        int size = 0;
        uint8_t *program = copyfile(packed, &size);
        zu_base_setwxz(base, size, program);
    }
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
