// Velkoran Zu virtual-file packs.
#include "zu_filevirtual.h"

#include "zu_array.h"
#include "zu_console.h"
#include "zu_driver.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_filememory.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_str.h"
#include "zu_stringarray.h"
#include "zu_sys.h"
#include "zu_xarray.h"

#include <cstring>

// Mounts pack files, finds the named files inside them, builds new packs, and extracts packs or
// appends them to a host file. Mounting reads a names table in one of two forms and turns the
// entries' user ids into positions in the opened file, which lookups then hand back. Mounted packs
// live in one shared list, so install must run before a pack can be mounted. A build goes through
// createopen, the add calls and createclose, which share ptr_tfilevirtualmake, so one build can be
// open at a time.
zu_txarray *filevirtual_txarray;
// The build in progress. A non-null names field marks it as open; failed gathers errors on the way
// and decides at createclose whether the new pack replaces the old one.
tfilevirtualmake ptr_tfilevirtualmake;

namespace {

const int BLOCK = 65536;
const int ERRORCOLOR = 0x8000;

bool emptyname(const char *name) { return name == nullptr || name[0] == 0; }

void printred(const char *a, const char *b)
{
    zu_winbox_printcolorconsol(a, ERRORCOLOR);
    zu_winbox_printcolorconsol(b == nullptr ? "" : b, ERRORCOLOR);
}

// Copies n bytes from one handle to another through one block; false when
// fewer bytes arrived or left than asked.
bool copybytes(int from, int to, int n, uint8_t *block)
{
    bool whole = true;
    while (n > 0) {
        // 150000 bytes go as blocks of 65536, 65536 and 18928. A short but non-empty read is still
        // written, and n drops by the amount asked for, so the loop ends even if the source keeps
        // giving less.
        int k = n < BLOCK ? n : BLOCK;
        int r = zu_file_read(from, block, k);
        if (r < k) {
            whole = false;
            if (r <= 0) break;
        }
        if (zu_file_write(to, block, r) < r) whole = false;
        n -= k;
    }
    return whole;
}

// Every entry's user id gets add; each file must then lie inside the pack's
// file, else the pack is damaged.
bool rebase(zu_tstringarray *names, int64_t add, int size)
{
    int n = zu_stringarray_getnbstring(names);
    for (int i = 0; i < n; i++) {
        // Worked in 64 bits so that a damaged id or length cannot wrap round and pass the check.
        // With add 1000, id 28, length 100 and size 1304 the file spans 1028 to 1128 and is kept.
        int64_t at = (int64_t)zu_stringarray_getuserid(names, i) + add;
        int64_t length = zu_stringarray_getuservalue(names, i);
        // An early return leaves some entries moved and the rest not, so the caller must drop the
        // pack, as zu_filevirtual_insert does.
        if (length < 0 || at < 0 || at + length > size) return false;
        zu_stringarray_setuserid(names, i, (int)at);
    }
    return true;
}

// Removes a record that is being mounted, or is mounted, from the list.
void dropcell(zu_tfilevirtual *pack)
{
    // The record owns its handle, names table and name copy. Pointers to the record are dead after
    // this function.
    zu_file_close(pack->handle);
    if (pack->names != nullptr) zu_stringarray_free(pack->names);
    if (pack->name != nullptr) zu_mem_dealloc(pack->name);
    zu_xarray_deletecurrentcell(filevirtual_txarray, pack);
}

// The older directory form: names ended by a zero byte, each followed by
// size and offset; an empty name ends it. The files follow the directory.
// A directory of many entries is read through one block rather than a
// byte at a time through the file layer.
struct dirreader {
    int handle;
    int64_t left; // bytes of the file after the block
    uint8_t *block;
    // n bytes are in the block and at is the next one to hand out; both start equal, so the first
    // call fills the block.
    int n, at;

    bool byte(int *c)
    {
        if (at == n) {
            // At the end of the file left is 0, so k is 0 and nothing is read: a directory without
            // its end marker gives false.
            int k = left < BLOCK ? (int)left : BLOCK;
            n = k > 0 ? zu_file_read(handle, block, k) : 0;
            at = 0;
            if (n <= 0) {
                n = 0;
                return false;
            }
            left -= n;
        }
        *c = block[at++];
        return true;
    }
    bool int32(int *v)
    {
        // Least significant byte first, whatever the machine's own order: hex bytes 10 27 00 00
        // give 10000.
        uint32_t u = 0;
        for (int k = 0; k < 4; k++) {
            int c = 0;
            if (!byte(&c)) return false;
            u |= (uint32_t)c << (8 * k);
        }
        *v = (int32_t)u;
        return true;
    }
};

// Fills pack->names and adds to *d the bytes taken, end marker included, which readdirectory needs
// to tell where the files begin. Gives false when the directory runs out, a name is too long or an
// offset does not fit an int.
bool readentries(zu_tfilevirtual *pack, dirreader *r, int offset, int64_t *d)
{
    // The byte after an entry is either the zero that ends the directory or the first letter of
    // the next name. carry takes that letter into the next round; *d has counted it already.
    int carry = -1;
    for (;;) {
        tstr name;
        int n = 0;
        if (carry > 0) name[n++] = (char)carry;
        for (;;) {
            int c = 0;
            if (!r->byte(&c)) return false;
            ++*d;
            if (c == 0) break;
            name[n++] = (char)c;
            if (n >= ZU_STRSIZE - 1) {
                zu_winbox_printconsol("zu_filevirtual_insert() error: Terminal character not found:");
                zu_winbox_printconsol(pack->name);
                return false;
            }
        }
        name[n] = 0;
        int i = zu_stringarray_insertstring(pack->names, name);
        int length = 0, at = 0;
        if (!r->int32(&length) || !r->int32(&at)) return false;
        *d += 8;
        // Stored offsets count from the end of the directory, whose place is not known yet. The
        // pack's own offset is added here, and rebase adds the directory's length later.
        int64_t id = (int64_t)at + offset;
        if (id < INT32_MIN || id > INT32_MAX) return false;
        zu_stringarray_setuservalue(pack->names, i, length);
        zu_stringarray_setuserid(pack->names, i, (int)id);
        int c = 0;
        if (!r->byte(&c)) return false;
        ++*d;
        if (c == 0) return true;
        carry = c;
    }
}

bool readdirectory(zu_tfilevirtual *pack, int offset, int size)
{
    int h = pack->handle;
    if ((int64_t)offset + 80 >= size) return false;
    zu_file_seek(h, offset + 80, 0);
    pack->names = zu_stringarray_new();
    dirreader r = {h, (int64_t)size - offset - 80, static_cast<uint8_t *>(zu_mem_alloc(BLOCK)), 0, 0};
    // Counts from the pack's start to the directory's end. A single entry a.txt takes 6 bytes of
    // name, 8 of size and offset and 1 of end marker, so d goes from 80 to 95, and a stored offset
    // of 0 means byte 95 of the pack.
    int64_t d = 80;
    bool ok = readentries(pack, &r, offset, &d);
    zu_mem_dealloc(r.block);
    return ok && rebase(pack->names, d, size);
}

// Expects VERS, FILE and the names table in the order in which createopen and createclose write
// them. FILE is opened and closed just to get past the files' contents to the table.
bool readfvrt(zu_tfilevirtual *pack, int offset, int size)
{
    int h = pack->handle;
    bool ok = false;
    if (zu_filechunck_openread(h, size, "VERS", 0) >= 0) {
        int version = 0;
        zu_filechunck_readint32(h, &version);
        zu_filechunck_close(h);
        if (zu_filechunck_openread(h, size, "FILE", 0) >= 0) {
            zu_filechunck_close(h);
            pack->names = zu_stringarray_loadchunck(h, size, 0);
            ok = pack->names != nullptr;
        }
    }
    // Closes FVRT, which zu_filevirtual_insert opened, whether or not the chunks inside it were
    // found.
    zu_filechunck_close(h);
    // Ids in this form count from the pack's first byte, so adding the pack's place is enough: id
    // 28 in a pack at 1000 becomes 1028.
    return ok && rebase(pack->names, offset, size);
}

int packcount(void) { return zu_xarray_getnbcell(filevirtual_txarray); }

zu_tfilevirtual *firstpack(void)
{
    if (packcount() == 0) return nullptr;
    return static_cast<zu_tfilevirtual *>(zu_xarray_getcellfirst(filevirtual_txarray, 0));
}

zu_tfilevirtual *nextpack(zu_tfilevirtual *pack)
{
    return static_cast<zu_tfilevirtual *>(zu_xarray_getnextcell(filevirtual_txarray, pack));
}

} // namespace

// Mounting and lookup --------------------------------------------------------

void zu_filevirtual_install(void)
{
    // A second call keeps the list and the packs in it.
    if (filevirtual_txarray == nullptr) filevirtual_txarray = zu_xarray_newfreelist(sizeof(zu_tfilevirtual));
}

void zu_filevirtual_uninstall(void)
{
    if (filevirtual_txarray != nullptr) zu_xarray_free(filevirtual_txarray);
    // Null makes zu_filevirtual_insert refuse and lets install build a new list.
    filevirtual_txarray = nullptr;
}

// Mounts the pack that starts at offset; -1 takes the offset from the file's last four bytes,
// where zu_filevirtual_attach puts it. A pack that fails to load is taken off the list again and
// null is returned. On success the handle stays open while the pack is mounted.
zu_tfilevirtual *zu_filevirtual_insert(const char *name, int offset)
{
    if (filevirtual_txarray == nullptr || emptyname(name)) return nullptr;
    int size = 0;
    int h = zu_file_openwhole(name, &size);
    if (h < 0) return nullptr;
    zu_tfilevirtual *pack = static_cast<zu_tfilevirtual *>(zu_xarray_insertcellend(filevirtual_txarray));
    // dropcell tests names and name, and zu_filevirtual_delete tests parentclass, so the record
    // must start as zeros.
    memset(pack, 0, sizeof *pack);
    pack->handle = h;
    int length = zu_str_getsize(name);
    pack->name = static_cast<char *>(zu_mem_alloc(length + 1));
    memcpy(pack->name, name, (size_t)length);
    pack->name[length] = 0;

    bool ok = true;
    if (offset == -1) {
        offset = 0;
        zu_file_seek(h, size - 4, 0);
        ok = size >= 4 && zu_file_readint32(h, &offset) == 4;
        zu_file_seek(h, 0, 0);
    }
    // The pack's start must lie inside its file.
    ok = ok && offset >= 0 && offset < size;
    if (ok) {
        // Without an FVRT chunk at offset the older form is tried. A pack that has the chunk but
        // fails inside it is not tried again that way.
        if (zu_filechunck_openread(h, size, "FVRT", offset) >= 0)
            ok = readfvrt(pack, offset, size);
        else
            ok = readdirectory(pack, offset, size);
    }
    if (ok) return pack;
    dropcell(pack);
    return nullptr;
}

// The parent's callback runs before the record goes, while the pack is still in the list.
void zu_filevirtual_delete(zu_tfilevirtual *pack)
{
    if (pack == nullptr || filevirtual_txarray == nullptr) return;
    if (pack->parentclass != nullptr && pack->deleteparentclass != nullptr) pack->deleteparentclass(pack->parentclass);
    dropcell(pack);
}

zu_tfilevirtual *zu_filevirtual_getnamedfilevirtual(const char *name)
{
    if (name == nullptr) return nullptr;
    zu_tfilevirtual *pack = firstpack();
    for (int i = packcount(); i > 0 && pack != nullptr; i--, pack = nextpack(pack))
        if (zu_str_cmpcase(pack->name, name) == 0) return pack;
    return nullptr;
}

int zu_filevirtual_getnbfilevirtual(void) { return packcount(); }

zu_tfilevirtual *zu_filevirtual_getindexedfilevirtual(int index)
{
    if (index < 0 || index >= packcount()) return nullptr;
    return static_cast<zu_tfilevirtual *>(zu_xarray_getcell(filevirtual_txarray, index, 0));
}

// Packs are tried from the first in the list and insert appends at the end, so when two packs hold
// a name, the one mounted earlier answers. *index is 0 for a miss as well as for a pack's first
// file; the returned pointer tells them apart.
zu_tfilevirtual *zu_filevirtual_findfile(const char *name, int *index)
{
    if (index != nullptr) *index = 0;
    if (name == nullptr) return nullptr;
    zu_tfilevirtual *pack = firstpack();
    for (int i = packcount(); i > 0 && pack != nullptr; i--, pack = nextpack(pack)) {
        int k = zu_stringarray_getstringindex(pack->names, name);
        if (k != -1) {
            if (index != nullptr) *index = k;
            return pack;
        }
    }
    return nullptr;
}

char *zu_filevirtual_getname(zu_tfilevirtual *pack) { return pack == nullptr ? nullptr : pack->name; }
int zu_filevirtual_gethandle(zu_tfilevirtual *pack) { return pack == nullptr ? 0 : pack->handle; }

// The former handle is not closed here; dropcell closes whichever handle the record holds when the
// pack goes.
void zu_filevirtual_sethandle(zu_tfilevirtual *pack, int handle)
{
    if (pack != nullptr) pack->handle = handle;
}

void *zu_filevirtual_getparentclass(zu_tfilevirtual *pack) { return pack == nullptr ? nullptr : pack->parentclass; }

void zu_filevirtual_setparentclass(zu_tfilevirtual *pack, void *parentclass, zu_tdeleteparentclass deleteparentclass)
{
    if (pack == nullptr) return;
    pack->parentclass = parentclass;
    pack->deleteparentclass = deleteparentclass;
}

int zu_filevirtual_getnbfile(zu_tfilevirtual *pack)
{
    return pack == nullptr ? 0 : zu_stringarray_getnbstring(pack->names);
}

char *zu_filevirtual_getfilename(zu_tfilevirtual *pack, int index)
{
    return pack == nullptr ? nullptr : zu_stringarray_getstring(pack->names, index);
}

int zu_filevirtual_getnamedfile(zu_tfilevirtual *pack, const char *name)
{
    return pack == nullptr ? -1 : zu_stringarray_getstringindex(pack->names, name);
}

// Counted from the start of the file behind the pack's handle, not from the pack, since rebase has
// already added the pack's offset.
int zu_filevirtual_getfileoffset(zu_tfilevirtual *pack, int index)
{
    return pack == nullptr ? 0 : zu_stringarray_getuserid(pack->names, index);
}

int zu_filevirtual_getfilesize(zu_tfilevirtual *pack, int index)
{
    return pack == nullptr ? 0 : zu_stringarray_getuservalue(pack->names, index);
}

// Building ----------------------------------------------------------------------

namespace {

// Lets zu_filevirtual_attach choose between growing a memory host in place and writing a disk host
// anew.
bool ismemoryfile(const char *name)
{
    // Not asking the source: only the files already held count here.
    const tfileglobal &g = ptr_tfileglobal;
    const uint32_t key = zu_filememory_namekey(name);
    for (int i = 0; i < g.nbfilememory; i++)
        if (g.filememory[i].key == key && zu_str_cmpcase(g.filememory[i].name, name) == 0) return true;
    return false;
}

// Abandons a build left open: its temporary file goes, the old pack stays.
void abandon(void)
{
    tfilevirtualmake &m = ptr_tfilevirtualmake;
    // Before the first build the struct is all zeros, and its handle 0 must not be closed; names
    // tells that state from an open build.
    if (m.names == nullptr) return;
    if (m.handle >= 0) zu_file_safeclose(m.handle, 0);
    zu_stringarray_free(m.names);
    memset(&m, 0, sizeof m);
    m.handle = -1;
}

int sortnames(void *a, void *b, void *) { return zu_filevirtual_createadddirectorysort((char *)a, (char *)b); }

// Lists the folder, sorts it and adds count files from first on. A negative first means 0 and a
// count of 0 or less means the rest: with 5 files, first 2 and count 0 add files 2, 3 and 4. A
// failing file ends the loop, and those added before it stay in the build.
int adddirectory(const char *directory, const char *packdirectory, bool packed, int method, const char *password,
                 int cryptmode, int first, int count)
{
    if (directory == nullptr || packdirectory == nullptr) return -1;
    if (first < 0) first = 0;
    if (count <= 0) count = INT32_MAX - first;
    tstr remembered, now;
    zu_file_getcurrentdirectory(remembered);
    zu_file_setcurrentdirectory(directory);
    zu_file_getcurrentdirectory(now);
    int32_t n = 0;
    void *names = nullptr;
    // A current directory that did not change is taken as a folder that could not be entered: n
    // stays 0 and the error below is reported.
    if (strcmp(now, remembered) != 0) {
        tstr name;
        zu_file_getfirstfile(name);
        while (name[0] != 0) {
            char *cell = static_cast<char *>(zu_array_insertcellenddebug(&n, &names, ZU_STRSIZE, __FILE__, __LINE__));
            memcpy(cell, name, ZU_STRSIZE);
            zu_file_getnextfile(name);
        }
        zu_file_closegetfile();
    }
    // Must come before the files are added: directory may be relative to the caller's folder, and
    // the source names below are built from it.
    zu_file_setcurrentdirectory(remembered);
    if (n == 0) {
        printred("Error: Directory error found!", directory);
        return -1;
    }
    tstr scratch;
    // Sorting makes first and count pick the same files from an unchanged folder, whatever order
    // the system lists them in.
    zu_array_sort(n, names, ZU_STRSIZE, sortnames, scratch, nullptr);
    tstr line = "Adding ";
    zu_str_append(line, directory);
    zu_winbox_printconsol(line);
    int result = 0;
    if (first >= n) {
        result = -1;
    } else {
        if ((int64_t)first + count > n) count = n - first;
        // The folder's files are named from it whether or not it was given
        // with its separator.
        tstr folder;
        zu_str_copy(folder, directory);
        if (folder[0] != 0) zu_str_appenddirseparator(folder);
        for (int i = first; i < first + count && result == 0; i++) {
            const char *name = static_cast<char *>(names) + (size_t)i * ZU_STRSIZE;
            tstr source, stored;
            zu_str_copy(source, folder);
            zu_str_append(source, name);
            // An empty pack folder stores plain names, never "/name".
            zu_str_copy(stored, packdirectory);
            if (stored[0] != 0) zu_str_appenddirseparator(stored);
            zu_str_append(stored, name);
            result = packed ? zu_filevirtual_createaddpackfile(source, stored, method, password, cryptmode)
                            : zu_filevirtual_createaddfile(source, stored);
        }
    }
    zu_mem_dealloc(names);
    return result;
}

} // namespace

// Starts a build, dropping one still open. If the file cannot be opened the build starts all the
// same, marked failed, and createclose reports it. An empty name leaves no build open.
void zu_filevirtual_createopen(const char *packname)
{
    abandon();
    tfilevirtualmake &m = ptr_tfilevirtualmake;
    memset(&m, 0, sizeof m);
    m.handle = -1;
    if (emptyname(packname)) return;
    zu_winbox_printconsol("Velkoran Zu filevirtual builder");
    zu_console_show(-1, -1);
    zu_str_copy(m.name, packname);
    // The old pack stays whole until the new one is.
    m.handle = zu_file_safeopen(packname);
    if (m.handle < 0) m.failed = 1;
    m.names = zu_stringarray_new();
    // FVRT and FILE stay open after this function: the add calls write contents into FILE, and
    // createclose closes both.
    zu_filechunck_openwrite(m.handle, "FVRT");
    zu_filechunck_openwrite(m.handle, "VERS");
    zu_filechunck_writeint32(m.handle, ZU_SYS_VERSION);
    zu_filechunck_close(m.handle);
    zu_filechunck_openwrite(m.handle, "FILE");
    // Place of the next file, counted from the pack's start, past what was written above. A first
    // file of 100 bytes gets id 28 and the next one 128.
    m.offset = 28;
}

// Returns -1 and stores nothing when the source is missing or empty, no build is open or the pack
// would outgrow an int. Once the entry is made it returns 0, and read or write errors show in
// failed alone.
int zu_filevirtual_createaddfile(const char *source, const char *storedname)
{
    tfilevirtualmake &m = ptr_tfilevirtualmake;
    tstr line = "Adding ";
    zu_str_append(line, source);
    zu_winbox_printconsol(line);
    int size = zu_file_getsize(source);
    if (size <= 0) {
        printred("Error: File not found:", source);
        return -1;
    }
    if (m.names == nullptr || storedname == nullptr) return -1;
    if ((int64_t)m.offset + size > INT32_MAX) {
        printred("Error: Pack too large:", source);
        return -1;
    }
    zu_console_show(-1, -1);
    // From here on exactly size bytes must follow, or the ids of later files would be off.
    int i = zu_stringarray_insertstring(m.names, storedname);
    zu_stringarray_setuservalue(m.names, i, size);
    zu_stringarray_setuserid(m.names, i, m.offset);
    m.offset += size;
    int h = -1;
    zu_file_open(source, &h, 1);
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(BLOCK));
    for (int left = size; left > 0;) {
        int k = left < BLOCK ? left : BLOCK;
        int r = zu_file_read(h, block, k);
        // The table already promises size bytes: a short source keeps the
        // pack's layout, and the build is marked failed.
        if (r < k) {
            // With 100 bytes asked for and 60 read, bytes 60 to 99 become zeros; a negative r
            // clears all k bytes.
            memset(block + (r > 0 ? r : 0), 0, (size_t)(k - (r > 0 ? r : 0)));
            m.failed = 1;
        }
        zu_filechunck_write(m.handle, block, k);
        if (zu_file_error != 0) m.failed = 1;
        left -= k;
    }
    zu_mem_dealloc(block);
    zu_file_close(h);
    return 0;
}

int zu_filevirtual_createadddirectory(const char *directory, const char *packdirectory, int first, int count)
{
    return adddirectory(directory, packdirectory, false, 0, nullptr, 0, first, count);
}

// Compresses the source into a memory file and stores that through createaddfile, so the table
// holds the packed size, not the source's.
int zu_filevirtual_createaddpackfile(const char *source, const char *storedname, int method, const char *password,
                                     int cryptmode)
{
    int size = zu_file_getsize(source);
    if (size <= 0) {
        printred("Error: File not found!", source);
        return -1;
    }
    zu_console_show(-1, -1);
    uint8_t *data = static_cast<uint8_t *>(zu_mem_alloc(size));
    int h = -1;
    zu_file_open(source, &h, 1);
    int r = zu_file_read(h, data, size);
    zu_file_close(h);
    if (r < size) memset(data + (r > 0 ? r : 0), 0, (size_t)(size - (r > 0 ? r : 0)));
    // Made first so that the save and the reads below reach memory: a memory file hides a disk
    // file of its name.
    zu_filememory_directcreate("compressed.dat");
    zu_packfile_save("compressed.dat", source, data, method, size, password, cryptmode);
    zu_mem_dealloc(data);
    int packed = zu_file_getsize("compressed.dat");
    tstr line = "Adding file ";
    zu_str_append(line, source);
    zu_str_append(line, " - Compression: ");
    zu_str_appenddec(line, packed);
    zu_str_append(line, " / ");
    zu_str_appenddec(line, size);
    zu_str_append(line, " - ");
    zu_str_appendfloat(line, (float)packed * 100.0f / (float)size);
    zu_str_append(line, " per cent");
    zu_winbox_printconsol(line);
    zu_console_show(-1, -1);
    int result = zu_filevirtual_createaddfile("compressed.dat", storedname);
    zu_filememory_uninstall("compressed.dat");
    // The missing bytes were packed as zeros, so the build must not replace the old pack.
    if (r < size) ptr_tfilevirtualmake.failed = 1;
    return result == -1 ? -1 : 0;
}

int zu_filevirtual_createaddpackdirectory(const char *directory, const char *packdirectory, int method,
                                          const char *password, int cryptmode, int first, int count)
{
    return adddirectory(directory, packdirectory, true, method, password, cryptmode, first, count);
}

void zu_filevirtual_createclose(void)
{
    tfilevirtualmake &m = ptr_tfilevirtualmake;
    if (m.names == nullptr) return;
    // Ends FILE. The names table then goes after it, still inside FVRT, and the second close ends
    // FVRT; readfvrt relies on this order.
    zu_filechunck_close(m.handle);
    zu_stringarray_savechunck(m.names, m.handle);
    zu_filechunck_close(m.handle);
    if (m.handle < 0 || zu_file_safeclose(m.handle, m.failed == 0) != 0) m.failed = 1;
    zu_stringarray_free(m.names);
    m.names = nullptr;
    if (m.failed != 0)
        printred("Error: Pack not written, the old one is kept:", m.name);
    else
        zu_winbox_printconsol("Filevirtual builder terminated.");
    zu_console_show(-1, -1);
    // Cleared last because the error message above still needs m.name.
    memset(&m, 0, sizeof m);
    m.handle = -1;
}

// Tells whether a belongs after b as 1 or 0, not as the usual negative, zero or positive; names
// that differ in letter case alone give 0 either way round.
int zu_filevirtual_createadddirectorysort(const char *a, const char *b) { return zu_str_cmpcase(a, b) > 0 ? 1 : 0; }

// Extracting and attaching ------------------------------------------------------

namespace {

// A stored name may only lead into the current folder: no root, no drive,
// no step up.
bool safename(const char *name)
{
    if (emptyname(name) || name[0] == '/' || name[0] == '\\' || strchr(name, ':') != nullptr) return false;
    const char *part = name;
    for (const char *p = name;; p++) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            // In maps/../x the second slash is at 7 and part at 5, so the two dots between them
            // refuse the name. A part such as ..b is 3 long and passes. The ending zero counts as
            // a separator, so the last part is checked too.
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) return true;
            part = p + 1;
        }
    }
}

} // namespace

// A dat file is mounted from byte 0 in either form. Others are tried first as a host with a pack
// attached, through the offset at the end, then as a pack on its own.
zu_tfilevirtual *zu_filevirtual_insertfile(const char *packname)
{
    if (emptyname(packname)) return nullptr;
    tstr extension;
    zu_str_getfileextension(extension, packname);
    if (zu_str_cmpcase(extension, "dat") == 0) return zu_filevirtual_insert(packname, 0);
    zu_tfilevirtual *pack = zu_filevirtual_insert(packname, -1);
    if (pack != nullptr) return pack;
    // Only a file that begins as a pack is read from 0: any other would be
    // taken for the older directory form and give made-up names.
    int size = 0;
    int h = zu_file_openwhole(packname, &size);
    if (h < 0) return nullptr;
    bool own = zu_filechunck_openread(h, size, "FVRT", 0) >= 0;
    zu_file_close(h);
    return own ? zu_filevirtual_insert(packname, 0) : nullptr;
}

// The pack is mounted so that zu_file_open can find its files by their stored names, and must stay
// so until the loop is done. A refused name is reported and skipped; the other files are still
// extracted.
void zu_filevirtual_extract(const char *packname)
{
    zu_tfilevirtual *pack = zu_filevirtual_insertfile(packname);
    if (pack == nullptr) return;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(BLOCK));
    int n = zu_filevirtual_getnbfile(pack);
    for (int i = 0; i < n; i++) {
        tstr name;
        zu_str_copy(name, zu_filevirtual_getfilename(pack, i));
        if (!safename(name)) {
            printred("zu_filevirtual_extract() error: Name leaves the folder:", name);
            continue;
        }
        int size = zu_file_getsize(name);
        int from = -1;
        zu_file_open(name, &from, 1);
        // A file that cannot be read whole keeps what had the name before.
        int to = zu_file_safeopen(name);
        tstr line = "Extracting ";
        zu_str_append(line, name);
        zu_winbox_printconsol(line);
        zu_console_show(-1, -1);
        bool whole = from >= 0 && to >= 0 && copybytes(from, to, size, block);
        zu_file_close(from);
        if (to >= 0) zu_file_safeclose(to, whole);
    }
    zu_mem_dealloc(block);
    zu_filevirtual_delete(pack);
}

// Appends the pack to the host, then the host's old size in four bytes. A host of 1000 and a pack
// of 300 give 1304 bytes with 1000 in the last four, which zu_filevirtual_insert reads when given
// -1.
void zu_filevirtual_attach(const char *packname, const char *hostname)
{
    if (emptyname(packname) || emptyname(hostname) || zu_str_cmpcase(packname, hostname) == 0) return;
    int packsize = zu_file_getsize(packname);
    int hostsize = zu_file_getsize(hostname);
    if (packsize == 0 || hostsize == 0) return;
    int from = -1, to = -1;
    zu_file_open(packname, &from, 1);
    if (from < 0) return;
    uint8_t *block = static_cast<uint8_t *>(zu_mem_alloc(BLOCK));
    if (ismemoryfile(hostname)) {
        zu_file_open(hostname, &to, 0);
        // Writing begins at the old end, which makes hostsize the offset of the pack.
        zu_file_seek(to, hostsize, 0);
        copybytes(from, to, packsize, block);
        zu_file_writeint32(to, hostsize);
        zu_file_close(from);
        zu_file_close(to);
    } else {
        // The host is written anew beside itself, its own bytes first, so
        // that a failed or killed attach never leaves it with half a pack.
        int host = -1;
        zu_file_open(hostname, &host, 1);
        to = zu_file_safeopen(hostname);
        bool whole = host >= 0 && to >= 0 && copybytes(host, to, hostsize, block) &&
                     copybytes(from, to, packsize, block) && zu_file_writeint32(to, hostsize) == 4;
        zu_file_close(host);
        zu_file_close(from);
        if (to >= 0) zu_file_safeclose(to, whole);
    }
    zu_mem_dealloc(block);
}
