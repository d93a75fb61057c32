// Velkoran Zu base editor: the open project (keys, script units,
// precompiled header, working directory), its "prj" file and the project
// commands of the desktop.
#include "zu_baseed.h"

#include "zu_array.h"
#include "zu_base.h"
#include "zu_field.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_material3d.h"
#include "zu_mem.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

const int DARKRED = 0x8000; // 128, 0, 0
const int OLDSTRINGVERSION = 6226; // up to here the unit strings are 512-byte buffers
// This lies below OLDSTRINGVERSION, so a file that states no version has its unit strings read as
// 512-byte buffers.
const int NOVERSION = 5888;        // a file without VERS

// The name is cut at 400 characters, which leaves room in the buffer for the operation and the
// reason in front of it; snprintf cuts whatever still does not fit.
void printred(const char *operation, const char *what, const char *file)
{
    tstr text;
    snprintf(text, sizeof text, "%s: %s %.400s", operation, what, file);
    zu_baseed_red(text);
}

// The new chunk lands inside whichever chunk is open at the time, so callers open the parent
// first. readintchild is the reading side.
void writeint(int file, const char *tag, int value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

void writepacked(int file, const char *tag, const char *text)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writepackedstring(file, text);
    zu_filechunck_close(file);
}

// Only the byte methods pack data in a chunk; a pack level beyond them is
// stored as it is and marked so.
int bytemethod(int pack) { return pack >= 0 && pack <= 5 ? pack : 0; }

// Data bytes of the innermost open chunk that lie inside the file.
int datasize(int file, int limit)
{
    // The data begins 8 bytes after the chunk's start, behind its header. A chunk from 100 to 120
    // in a file of 115 bytes gives 115 - 108 = 7; one that ends before its own data gives 0, not a
    // negative size.
    int start = zu_filechunck_getcurrentstart(file) + 8, end = zu_filechunck_getcurrentend(file);
    if (end > limit) end = limit;
    return end > start ? end - start : 0;
}

// An int32 child found from offset, or fallback when it is missing or too
// short to hold one.
int readintchild(int file, int limit, const char *tag, int offset, int fallback)
{
    // A failed open leaves no chunk to close, while a successful one must be closed on the way
    // out, even when the data is too short, or later lookups would run inside this child.
    if (zu_filechunck_openread(file, limit, tag, offset) < 0) return fallback;
    int value = fallback;
    if (datasize(file, limit) >= 4) zu_filechunck_readint32(file, &value);
    zu_filechunck_close(file);
    return value;
}

// A unit string found from offset: a 512-byte buffer in old files, a packed
// string since; empty when missing.
void readstringchild(int file, int limit, const char *tag, int offset, int version, char *out)
{
    out[0] = 0;
    if (zu_filechunck_openread(file, limit, tag, offset) < 0) return;
    // The old form has no length of its own, so the chunk size decides how much is copied, capped
    // at the buffer size.
    if (version <= OLDSTRINGVERSION) {
        int n = datasize(file, limit);
        if (n > ZU_STRSIZE) n = ZU_STRSIZE;
        if (n > 0) zu_filechunck_read(file, out, n);
        // The terminator goes right behind the bytes read: 100 bytes put it at index 100, while a
        // full 512-byte buffer gives up its last byte for it.
        out[n < ZU_STRSIZE ? n : ZU_STRSIZE - 1] = 0;
        out[ZU_STRSIZE - 1] = 0;
    } else if (datasize(file, limit) >= 4) {
        zu_filechunck_readpackedstring(file, out);
    }
    zu_filechunck_close(file);
}

// No byte method unpacks one stored byte into more than this many.
int64_t unpackbound(int stored, int method)
{
    // Indexed by pack method, with 1 for data stored as it is. The product is taken in 64 bits
    // because a large chunk times 512 would overflow an int; 100 stored bytes under method 2 allow
    // at most 51200.
    static const int ratio[6] = {1, 64, 512, 32, 8, 256};
    return (int64_t)(stored < 0 ? 0 : stored) * ratio[bytemethod(method)];
}

void readheader(int file, int limit, int pack)
{
    // A missing chunk just leaves the project without a precompiled header. The first four data
    // bytes hold the unpacked size, so stored counts only what follows and turns negative when
    // even the size is cut off, which the check below refuses.
    if (zu_filechunck_openread(file, limit, "PCHD", 0) < 0) return;
    int stored = datasize(file, limit) - 4;
    int size = 0;
    if (stored >= 0) zu_filechunck_readint32(file, &size);
    // The size is held against the bytes the chunk really has before any
    // block is allocated.
    if (stored < 0 || size < 0 || pack < 0 || pack > 5 || size > unpackbound(stored, pack) ||
        (pack == 0 && size > stored)) {
        zu_winbox_printcolorconsol("zu_baseed_loadproject() error: [PCHD] size does not fit its chunk!", DARKRED);
        zu_filechunck_close(file);
        return;
    }
    if (size > 0) {
        auto *bytes = static_cast<uint8_t *>(zu_mem_clearalloc(size));
        // The error flag is shared by the file calls, so it is cleared first; otherwise an older
        // failure would condemn a good header.
        zu_file_error = 0;
        // Unpacked data is read by its stated size, while packed data needs the whole stored
        // length as input and size as the room for output.
        zu_filechunck_readdata(file, pack == 0 ? size : stored, size, bytes, pack);
        if (zu_file_error != 0) {
            zu_winbox_printcolorconsol("zu_baseed_loadproject() error: [PCHD] damaged!", DARKRED);
            zu_mem_dealloc(bytes);
        } else {
            // The block now belongs to the project and zu_baseed_freeproject releases it. The old
            // pointer is overwritten without being freed, so a project must be closed before
            // another is read.
            ptr_tbaseed.precompiledheader = bytes;
            ptr_tbaseed.precompiledheadersize = size;
        }
    }
    zu_filechunck_close(file);
}

// The object code of a unit from its WXXB chunk found from offset.
void readobject(int file, int limit, int offset, tbaseedbasic *u)
{
    if (zu_filechunck_openread(file, limit, "WXXB", offset) < 0) return;
    // Object code is written without packing, so its size may not exceed the bytes behind the
    // four-byte size field. A size of 0 is valid and leaves the unit without object code.
    int stored = datasize(file, limit) - 4;
    int size = 0;
    if (stored >= 0) zu_filechunck_readint32(file, &size);
    if (stored < 0 || size < 0 || size > stored) {
        // The unit builds again from its text instead.
        zu_winbox_printcolorconsol("zu_baseed_loadproject() error: [WXXB] size does not fit its chunk!", DARKRED);
        u->flags |= ZU_BASEED_BASICRECOMPILE;
    } else if (size > 0) {
        u->object = static_cast<uint8_t *>(zu_mem_alloc(size));
        u->objectsize = size;
        zu_filechunck_read(file, u->object, size);
    }
    zu_filechunck_close(file);
}

// The units of BASI (or SCPT); the units read before a unit without its
// text stay.
void readunits(int file, int limit, int version)
{
    // SCPT is tried only when BASI does not open, so one chunk is open afterwards whichever name
    // matched, and a single close ends it.
    if (zu_filechunck_openread(file, limit, "BASI", 0) < 0 && zu_filechunck_openread(file, limit, "SCPT", 0) < 0)
        return;
    // The unit count takes the first four bytes. With 80 bytes left behind it, at most 10 units
    // are accepted, which keeps a damaged count from driving the loop.
    int left = datasize(file, limit) - 4;
    int count = 0;
    if (left >= 0) zu_filechunck_readint32(file, &count);
    // Every unit holds at least one chunk header.
    if (left < 0 || count < 0 || count > left / 8) {
        zu_winbox_printcolorconsol("zu_baseed_loadproject() error: [BASI] count does not fit its chunk!", DARKRED);
        zu_filechunck_close(file);
        return;
    }
    tbaseed &e = ptr_tbaseed;
    // Unit chunks start behind the four-byte count. Each unit's children are looked up by tag from
    // this offset, which moves forward once per unit.
    int position = 4;
    for (int i = 0; i < count; i++) {
        tbaseedbasic u{};
        readstringchild(file, limit, "LEVL", position, version, u.level);
        readstringchild(file, limit, "WXXN", position, version, u.wxxname);
        readstringchild(file, limit, "LOCA", position, version, u.location);
        u.flags = readintchild(file, limit, "FLAG", position, 0);
        if (zu_filechunck_openread(file, limit, "POSI", position) >= 0) {
            if (datasize(file, limit) >= 8) {
                zu_filechunck_readint32(file, &u.cursorline);
                zu_filechunck_readint32(file, &u.cursorcolumn);
            }
            zu_filechunck_close(file);
        }
        int after = -1;
        // The chunk is opened and closed only to learn the offset behind it; the editor call then
        // finds the text again from the same position and builds the document.
        if (zu_filechunck_openread(file, limit, "ETXT", position) >= 0) {
            after = zu_filechunck_close(file);
            u.document = zu_winbox_texteditorloadchunck(file, limit, position);
        }
        // Stopping here loses no memory: the object code is read only after this check, so the
        // unit owns nothing yet.
        if (u.document == nullptr) {
            tstr text;
            snprintf(text, sizeof text, "zu_baseed_loadproject() error: text of unit %d unreadable!", i);
            zu_winbox_printcolorconsol(text, DARKRED);
            break;
        }
        readobject(file, limit, after, &u);
        zu_winbox_texteditorcrunch(u.document, 2);
        // Inserting may move the array, so the pointer goes through a local and is stored back
        // before the cell is filled. The plain copy hands the document and object code to the
        // array, and u must not free them.
        void *block = e.basic;
        auto *cell = static_cast<tbaseedbasic *>(
            zu_array_insertcellenddebug(&e.nbbasic, &block, (int)sizeof(tbaseedbasic), __FILE__, __LINE__));
        e.basic = static_cast<tbaseedbasic *>(block);
        *cell = u;
        // This offset lies behind the text but still ahead of the unit's WXXB chunk; the next
        // lookup by tag passes over that one to reach the following LEVL.
        position = after;
    }
    zu_filechunck_close(file);
}

// Paths of a project read from a file are checked before anything is read
// from or written to them; a refused path is dropped.
void checkpaths(void)
{
    tbaseed &e = ptr_tbaseed;
    for (int i = 0; i < e.nbbasic; i++) {
        tbaseedbasic &u = e.basic[i];
        for (char *path : {u.location, u.wxxname}) {
            // An empty path means that none is set, so it is not a refusal and prints nothing.
            if (path[0] == 0 || zu_baseed_basicpathallowed(path)) continue;
            printred("zu_baseed_loadproject", "unit path refused:", path);
            path[0] = 0;
        }
        // An autosaved unit with neither path has only its document's name to go by, so that name
        // is checked too. This must follow the loop above, since a path dropped there can bring
        // the unit into this case. Only the autosave flag is cleared; the text stays loaded.
        const char *name = zu_winbox_texteditorgetname(u.document);
        if ((u.flags & ZU_BASEED_BASICAUTOSAVE) != 0 && u.location[0] == 0 && u.wxxname[0] == 0 &&
            !zu_baseed_basicpathallowed(name)) {
            printred("zu_baseed_loadproject", "unit path refused:", name);
            u.flags &= ~ZU_BASEED_BASICAUTOSAVE;
        }
    }
}

void readproject(int file, int limit)
{
    if (zu_filechunck_openread(file, limit, "PRJT", 0) < 0) {
        zu_winbox_printcolorconsol("zu_baseed_loadproject() error: [PRJT] not found!", DARKRED);
        return;
    }
    // Both values are read before the chunks that depend on them: the version selects the string
    // format of the units, the pack method unpacks the header. Without PACK the header counts as
    // unpacked.
    int version = readintchild(file, limit, "VERS", 0, NOVERSION);
    int pack = readintchild(file, limit, "PACK", 0, 0);
    if (zu_filechunck_openread(file, limit, "MFLD", 0) >= 0) {
        ptr_tbaseed.projectfield = zu_field_loadchunck(file, limit, 0);
        zu_filechunck_close(file);
    }
    readheader(file, limit, pack);
    readunits(file, limit, version);
    zu_filechunck_close(file);
    // The check goes over the units in memory, so it has to come after readunits and before the
    // project is handed back to the editor.
    checkpaths();
}

// The file is backed up, then written; a write refused asks again with
// question until it goes through or the user cancels. 1 written, -1 not.
template <typename F> int savewithretry(const char *name, const char *question, const char *operation, F write)
{
    // The error flag is looked at straight after the backup, before another file call can change
    // it.
    zu_file_backup(name);
    if (zu_file_error != 0) {
        // Without its copy the old file is not written over.
        tstr bak;
        snprintf(bak, sizeof bak, "%.500s.bak", name);
        printred(operation, "cannot write", bak);
        return -1;
    }
    // The writer returns 0 on success, and an answer of 0 to the question means retry. The backup
    // is not repeated between tries, so a half-written file cannot replace the good copy.
    while (write(name) != 0) {
        if (zu_winbox_request(question, -1, -1) != 0) {
            printred(operation, "cannot write", name);
            return -1;
        }
    }
    return 1;
}

// Key fields or at least one unit count as an open project; a base alone does not.
// zu_baseed_closeproject uses this to decide whether to offer a save.
bool projectopen(void) { return ptr_tbaseed.projectfield != nullptr || ptr_tbaseed.nbbasic > 0; }

// The project asks for its keys file and the level's text file to travel
// with its saves and loads.
bool autoloadconfig(void)
{
    zu_tfield *f = ptr_tbaseed.projectfield;
    return f != nullptr && zu_field_getkeyindex(f, "autoloadconfig") >= 0 &&
           zu_field_getnamedkeyint(f, "autoloadconfig", 0) != 0;
}

// Overwrites the password so that it does not linger in memory.
void wipe(char *text, size_t n)
{
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // not read again.
    volatile char *p = text;
    for (size_t i = 0; i < n; i++)
        p[i] = 0;
}

} // namespace

int zu_baseed_saveproject(const char *path)
{
    if (path == nullptr || path[0] == 0) return -1;
    tbaseed &e = ptr_tbaseed;
    int file = zu_file_safeopen(path);
    if (file < 0) {
        printred("zu_baseed_saveproject", "cannot write", path);
        return -1;
    }
    // The global pack level is kept here because it is changed for the units below and must be put
    // back afterwards.
    int pack = zu_sys_getpack();
    int method = bytemethod(pack);
    zu_filechunck_openwrite(file, "PRJT");
    writeint(file, "VERS", zu_velkoran_getversion());
    // The method really used is stored, not the global level. With a level of 7, bytemethod gives
    // 0, the header is written unpacked and the file says so, which is what readheader relies on.
    writeint(file, "PACK", method);
    zu_filechunck_openwrite(file, "MFLD");
    if (e.projectfield != nullptr) {
        zu_field_savechunck(e.projectfield, file);
    } else {
        // Without keys an empty FIEL chunk is still written, so that MFLD has a child.
        zu_filechunck_openwrite(file, "FIEL");
        zu_filechunck_close(file);
    }
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "PCHD");
    int size = e.precompiledheader != nullptr ? e.precompiledheadersize : 0;
    zu_filechunck_writeint32(file, size);
    if (size > 0) zu_filechunck_writedata(file, size, e.precompiledheader, method);
    zu_filechunck_close(file);

    zu_filechunck_openwrite(file, "BASI");
    zu_filechunck_writeint32(file, e.nbbasic);
    // From here to the restoring call the global level is 2 for the unit strings and texts. An
    // early return added in between would leave the whole editor on that level.
    zu_sys_setpack(2);
    for (int i = 0; i < e.nbbasic; i++) {
        tbaseedbasic &u = e.basic[i];
        writepacked(file, "LEVL", u.level);
        writepacked(file, "WXXN", u.wxxname);
        writepacked(file, "LOCA", u.location);
        writeint(file, "FLAG", u.flags);
        zu_filechunck_openwrite(file, "POSI");
        zu_filechunck_writeint32(file, u.cursorline);
        zu_filechunck_writeint32(file, u.cursorcolumn);
        zu_filechunck_close(file);
        zu_winbox_texteditorsavechunck(u.document, file);
        // The object code follows the unit's text because readunits looks for it from the offset
        // behind the text.
        zu_filechunck_openwrite(file, "WXXB");
        int objectsize = u.object != nullptr ? u.objectsize : 0;
        zu_filechunck_writeint32(file, objectsize);
        if (objectsize > 0) zu_filechunck_write(file, u.object, objectsize);
        zu_filechunck_close(file);
    }
    zu_sys_setpack(pack);
    // The two closes end BASI and then PRJT, innermost first.
    zu_filechunck_close(file);
    zu_filechunck_close(file);
    // The outcome of the save is known only here, so this result, 0 for success, is what callers
    // such as savewithretry test.
    int result = zu_file_safeclose(file, 1);
    if (result != 0) printred("zu_baseed_saveproject", "cannot write", path);
    return result;
}

zu_tbase *zu_baseed_loadproject(zu_tbase *base, const char *path)
{
    // A missing or empty file is turned away before anything is closed, so the current project
    // stays open. A file that fails to open further down is met after the close, when the old
    // project is already gone.
    if (path == nullptr || path[0] == 0 || zu_file_getsize(path) <= 0) return base;
    // Closing the project frees the edited base.
    if (base != nullptr && base == zu_baseed_getptrbase()) base = nullptr;
    zu_baseed_closeproject(nullptr);
    int size = 0;
    int file = zu_file_openwhole(path, &size);
    if (file < 0) {
        printred("zu_baseed_loadproject", "cannot read", path);
        return base;
    }
    readproject(file, size);
    zu_file_close(file);
    zu_baseed_update(base);
    return base;
}

// Each pointer is cleared once its block is released, so a second call finds nothing to free
// twice. zu_baseed_loadproject counts on the empty state left here when it fills the project
// again.
int zu_baseed_freeproject(void)
{
    tbaseed &e = ptr_tbaseed;
    if (e.precompiledheader != nullptr) zu_mem_dealloc(e.precompiledheader);
    e.precompiledheader = nullptr;
    e.precompiledheadersize = 0;
    zu_baseed_freeallbasic();
    if (e.helpermodel != nullptr) zu_scn3d_free(e.helpermodel);
    e.helpermodel = nullptr;
    if (e.projectfield != nullptr) zu_field_free(e.projectfield);
    e.projectfield = nullptr;
    e.basefile[0] = 0;
    wipe(e.password, sizeof e.password);
    zu_baseed_closebase(e.base);
    e.base = nullptr;
    e.workingdirectory[0] = 0;
    zu_material3d_setcachedtexturememory(0);
    zu_material3d_setcachedtexturedirectory("");
    return 0;
}

int zu_baseed_projectsetworkingdirectory(const char *path)
{
    zu_str_copy(ptr_tbaseed.workingdirectory, path != nullptr ? path : "");
    return 0;
}

char *zu_baseed_projectgetworkingdirectory(void) { return ptr_tbaseed.workingdirectory; }

int zu_baseed_projectselectworkingdirectory(void)
{
    tstr name = "";
    // The name picked is not used: what gets stored is the process's current directory after the
    // dialog, even when nothing was picked.
    zu_winbox_fileselect("Set working directory", "*", name, -1, -1);
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    return 0;
}

int zu_baseed_projectgotoworkingdirectory(void)
{
    if (ptr_tbaseed.workingdirectory[0] != 0) zu_file_setcurrentdirectory(ptr_tbaseed.workingdirectory);
    return 0;
}

// Returns 1 when saved, 0 when no name was chosen and -1 when the write failed. The project's file
// name and directory change only after a successful save, so a failure keeps the old ones.
int zu_baseed_saveasprojectfile(void)
{
    zu_baseed_projectgotoworkingdirectory();
    tstr name = "";
    zu_winbox_fileselect("Save project", "prj", name, -1, -1);
    if (name[0] == 0) return 0;
    if (zu_baseed_saveproject(name) != 0) return -1;
    zu_str_copy(ptr_tbaseed.projectfile, name);
    zu_file_getcurrentdirectory(ptr_tbaseed.workingdirectory);
    return 1;
}

int zu_baseed_saveprojectfile(void)
{
    tbaseed &e = ptr_tbaseed;
    zu_baseed_projectgotoworkingdirectory();
    int result = 0;
    // A project with no file name, or whose file is missing or empty, goes through the file
    // dialog; only an existing file takes the backup and retry path.
    if (e.projectfile[0] != 0 && zu_file_getsize(e.projectfile) > 0)
        result = savewithretry(e.projectfile, "Project is read only, do you want to retry?", "zu_baseed_saveprojectfile",
                               [](const char *name) { return zu_baseed_saveproject(name); });
    else
        result = zu_baseed_saveasprojectfile();
    // The level is saved whatever became of the project file, even if its dialog was cancelled. A
    // failed level turns the result into -1, but a good one does not hide a failed project.
    if (e.base != nullptr && e.basefile[0] != 0) {
        zu_tbase *base = e.base;
        int written = 0;
        if (zu_file_getsize(e.basefile) > 0)
            written = savewithretry(e.basefile, "Base is read only, do you want to retry?", "zu_baseed_saveprojectfile",
                                    [base](const char *name) { return zu_base_save(base, name); });
        else if (zu_base_save(base, e.basefile) == 0)
            written = 1;
        else {
            printred("zu_baseed_saveprojectfile", "cannot write", e.basefile);
            written = -1;
        }
        if (written < 0) result = -1;
    }
    if (autoloadconfig()) {
        zu_baseed_exportprojectfield();
        zu_baseed_exportlevel();
    }
    return result;
}

// The argument is ignored. Saving must come before freeing, which clears the fields, units and
// base that the save writes.
int zu_baseed_closeproject(zu_tbase *)
{
    if (projectopen() && zu_winbox_request("Do you want to save your project and level?", -1, -1) == 0)
        zu_baseed_saveprojectfile();
    return zu_baseed_freeproject();
}

zu_tbase *zu_baseed_loadprojectfile(zu_tbase *base)
{
    if (base != nullptr && base == zu_baseed_getptrbase()) base = nullptr;
    // The project is closed before the dialog opens, so cancelling the choice leaves no project
    // open. The close inside zu_baseed_loadproject then finds nothing open and does not ask a
    // second time.
    zu_baseed_closeproject(nullptr);
    tstr name = "";
    zu_winbox_fileselect("Load project", "prj", name, -1, -1);
    if (name[0] == 0) return base;
    base = zu_baseed_loadproject(base, name);
    tbaseed &e = ptr_tbaseed;
    zu_str_copy(e.projectfile, name);
    // This has to follow the load, because closing the previous project in there empties the
    // working directory.
    zu_file_getcurrentdirectory(e.workingdirectory);
    if (e.projectfield == nullptr) return e.base;

    int n = 0;
    // Levels are numbered from level0 without gaps, and the first missing key ends the list: with
    // level0, level1 and level3, only the first two are offered. The entry's index in the list is
    // therefore also the number in its key.
    for (;; n++) {
        tstr key;
        snprintf(key, sizeof key, "level%d", n);
        if (zu_field_getkeyindex(e.projectfield, key) < 0) break;
        zu_winbox_addselect(0, zu_field_getnamedkeyvalue(e.projectfield, key), 0);
    }
    int chosen = n > 0 ? zu_winbox_select("Select level", nullptr, nullptr, -1, -1, 0) : -1;
    if (chosen >= 0 && chosen < n) {
        tstr key, value, file, helper;
        snprintf(key, sizeof key, "level%d", chosen);
        zu_str_copy(value, zu_field_getnamedkeyvalue(e.projectfield, key));
        // The value holds the level file as field 0 and an optional helper model as field 1.
        zu_baseed_getfield(file, value, 0);
        zu_baseed_getfield(helper, value, 1);
        // The level is saved back to this name with the project.
        if (file[0] != 0 && !zu_baseed_basicpathallowed(file)) {
            printred("zu_baseed_loadprojectfile", "level path refused:", file);
            return e.base;
        }
        zu_tbase *loaded = file[0] != 0 ? zu_base_load(file) : nullptr;
        if (loaded == nullptr) {
            printred("zu_baseed_loadprojectfile", "cannot load", file);
        } else {
            // The old base is released only once the new one has loaded, so a failed load leaves
            // e.base as it was.
            if (e.base != nullptr) zu_base_free(e.base);
            e.base = loaded;
            zu_str_copy(e.basefile, file);
            if (helper[0] != 0) {
                zu_tscn3d *scene = zu_scn3d_load(helper);
                if (scene != nullptr) {
                    if (e.helpermodel != nullptr) zu_scn3d_free(e.helpermodel);
                    e.helpermodel = scene;
                }
            }
        }
    }
    // This mirrors the exports in zu_baseed_saveprojectfile and runs after the level choice, even
    // if no level was picked.
    if (autoloadconfig()) {
        zu_baseed_importprojectfield();
        zu_baseed_importlevel();
    }
    return e.base;
}

int zu_baseed_insertworld3d(zu_tbase *base)
{
    if (base == nullptr) return 0;
    tstr name = "";
    zu_winbox_fileselect("Select world3d", "wld", name, -1, -1);
    if (name[0] != 0 && zu_file_getsize(name) > 0) {
        zu_tworld3d *world = zu_world3d_load(name, nullptr);
        if (world != nullptr)
            zu_base_insertworld3d(base, world);
        else
            printred("zu_baseed_insertworld3d", "cannot load", name);
    }
    // The file dialog can leave the process in another directory, so the project's own is restored
    // whether or not a world was loaded.
    zu_baseed_projectgotoworkingdirectory();
    return 0;
}
