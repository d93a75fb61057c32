// Velkoran Zu script tools: the build steps. They consume the include
// buffer (precompile a header, compile and save a class), append compiled
// files, measure one, pack them, delete files and turn binary files into
// source text. Errors are counted for the caller of zu_wextools_setflag.
#include "zu_wextools.h"

#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_wex.h"
#include "zu_winbox.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Warnings passed here raise the count as well, so a build step with an empty include buffer ends
// as an error for whoever reads the count.
void counterror(const char *text)
{
    zu_wextools_print(text);
    ptr_twextools.nberror++;
}

// The include buffer as a memory file of a fresh temporary name.
void includefile(char *name)
{
    // Both callers uninstall the name once its text has been read and before the include buffer is
    // emptied.
    zu_sys_getfiletmp(name);
    zu_filememory_directinstall(name, ptr_twextools.include, ptr_twextools.includesize);
}

// Writes text as the whole new target through the safe-write path.
void writetext(const char *target, const std::string &text)
{
    zu_file_safewrite(target, text.data(), (int)text.size());
}

void hexbyte(std::string &text, uint8_t byte)
{
    // Always four characters, with a leading zero: 10 becomes 0x0a. With the closing zero that
    // fits the eight bytes.
    char b[8];
    snprintf(b, sizeof b, "0x%02x", byte);
    text += b;
}

bool memoryfile(const char *name)
{
    // Not asking the source: only the files already held count here.
    const tfileglobal &g = ptr_tfileglobal;
    // The key is compared first, so the string comparison, which ignores case, runs only for
    // entries whose key matches.
    const uint32_t key = zu_filememory_namekey(name);
    for (int i = 0; i < g.nbfilememory; i++)
        if (g.filememory[i].key == key && zu_str_cmpcase(g.filememory[i].name, name) == 0) return true;
    return false;
}

void converting(const char *source, const char *target, const char *name)
{
    tstr message;
    snprintf(message, sizeof message, "Converting:\"%.150s\" to \"%.150s\" named \"%.150s\"...", source, target, name);
    zu_wextools_print(message);
}

// Returns 0, or -1 for a null name, an unreadable source or a failed save. A source that cannot be
// read prints nothing.
int pack(const char *target, const char *source, const char *password, int mode)
{
    if (target == nullptr || source == nullptr) return -1;
    int size = 0;
    uint8_t *bytes = zu_file_readwhole(source, &size);
    if (bytes == nullptr) return -1;
    tstr message;
    snprintf(message, sizeof message, "Packing:\"%.240s\" to \"%.240s\"...", source, target);
    zu_wextools_print(message);
    // Debug mode fixes the level at 2 whatever the pack setting says; zu_wextools_packwxzparts
    // chooses its level the same way and must stay in step.
    int level = zu_sys_getdebugmode() != 0 ? 2 : zu_sys_getpack();
    zu_packfile_save(target, source, bytes, level, size, password != nullptr ? password : "", mode);
    // The save ends with the safe close: a write that did not land fails.
    int failed = zu_file_error;
    zu_mem_dealloc(bytes);
    return failed != 0 ? -1 : 0;
}

} // namespace

// A failed step does not stop the ones after it: precompiling, saving and finishing are all tried,
// so one header can add up to three errors to the count.
void zu_wextools_precompilewph(const char *target)
{
    twextools &t = ptr_twextools;
    if (t.includesize <= 0) {
        counterror("Warning: Nothing to precompile.");
        return;
    }
    tstr message, name;
    snprintf(message, sizeof message, "Precompiling %.480s...", target != nullptr ? target : "");
    zu_wextools_print(message);
    if ((t.flags & 1) == 0) zu_wextools_loadstandardprecompiledheader();
    includefile(name);
    // The document takes the text from the memory file, which can then go: the precompilation
    // works on the document and no longer needs the name.
    zu_twbtexteditor *document = zu_winbox_texteditorloadtxt(name);
    zu_filememory_uninstall(name);
    // The sources of the lines must reach the compiler before it runs, as its error reports name
    // files and lines through them.
    zu_wextools_addincludesources();
    if (zu_wex_precompile(document) == 0) counterror("Error found when precompiling.");
    if (zu_wex_saveprecompiledheader(target) == 0) counterror("Error found when saving precompiled header.");
    // Finishing returns the class built on the way. Only the saved header is wanted, so the class
    // is freed at once.
    zu_twex *c = zu_wex_finishprecompilation();
    if (c != nullptr)
        zu_wex_free(c);
    else
        counterror("Error found when finishing precompilation.");
    zu_wextools_emptyinclude();
}

// With flag bit 0 set the buffer is compiled through a temporary memory file without adding the
// standard header; otherwise it is compiled straight from memory with that header loaded first.
// Either way the class is freed after saving and the buffer is emptied, even on failure.
void zu_wextools_compilewex(const char *target)
{
    twextools &t = ptr_twextools;
    if (t.includesize <= 0) {
        counterror("Warning: Nothing to compile.");
        return;
    }
    zu_wextools_print("Compiling...");
    // The buffer's imports and includes are expanded already: it is
    // compiled as it stands.
    zu_twex *c;
    zu_wextools_addincludesources();
    if ((t.flags & 1) != 0) {
        tstr name;
        includefile(name);
        c = zu_wex_compile(name);
        zu_filememory_uninstall(name);
    } else {
        c = zu_wextools_compiletext(t.include, t.includesize, 1);
    }
    if (c != nullptr) {
        tstr message;
        snprintf(message, sizeof message, "Saving executable:\"%.480s\"...", target != nullptr ? target : "");
        zu_wextools_print(message);
        zu_wex_save(c, target);
        zu_wex_free(c);
    } else {
        // The count is raised without a message, since the compiler has already printed its
        // reasons.
        ptr_twextools.nberror++;
    }
    zu_wextools_emptyinclude();
}

void zu_wextools_linkwxx(const char *target, const char *source)
{
    if (target == nullptr || source == nullptr) return;
    int size = 0;
    uint8_t *bytes = zu_file_readwhole(source, &size);
    zu_wextools_linkwxxbytes(target, source, bytes, size);
    zu_mem_dealloc(bytes);
}

void zu_wextools_printlinkwxx(const char *target, const char *source, int size)
{
    if (target == nullptr || source == nullptr) return;
    tstr message;
    snprintf(message, sizeof message, "Linking:\"%.240s\" with \"%.240s\"...", target, source);
    zu_wextools_print(message);
    // An empty source gets the same warning as a missing one, because only the size is looked at.
    if (size <= 0) zu_wextools_print("Warning, file not found!");
}

void zu_wextools_linkwxxbytes(const char *target, const char *source, const void *bytes, int size)
{
    if (target == nullptr || source == nullptr) return;
    // Null bytes are passed on as size 0, which brings out the warning; the target is then left
    // untouched.
    zu_wextools_printlinkwxx(target, source, bytes == nullptr ? 0 : size);
    if (bytes == nullptr || size <= 0) return;
    // A memory target (the project build's link file) grows in place:
    // saving it whole for every class made linking n classes quadratic.
    if (memoryfile(target)) {
        int handle = -1;
        zu_file_open(target, &handle, 0);
        // The write has to start at the end of the file, or it would overwrite the classes linked
        // earlier.
        zu_file_seek(handle, 0, 2);
        zu_file_write(handle, bytes, size);
        zu_file_close(handle);
        return;
    }
    // The old target followed by the source, saved whole.
    int oldsize = 0;
    uint8_t *old = zu_file_readwhole(target, &oldsize);
    std::string joined;
    // Without an old target the joined text starts empty and the new target is the source alone.
    // An old target of 100 bytes and a source of 40 are saved as 140.
    if (old != nullptr) joined.assign(reinterpret_cast<const char *>(old), (size_t)oldsize);
    joined.append(static_cast<const char *>(bytes), (size_t)size);
    zu_mem_dealloc(old);
    zu_file_safewrite(target, joined.data(), (int)joined.size());
}

// Measures a compiled file by loading it: the result is the growth in used memory between the two
// readings. Everything loaded is freed again afterwards.
void zu_wextools_printwxxmemory(const char *name)
{
    twexcontainer &w = ptr_twexcontainer;
    zu_winbox_printconsol("Calculating wxx memory...");
    int before = (int)zu_lowmem_getused();
    int nbclass = w.nbclass;
    zu_winbox_printconsol("Loading wxx...");
    zu_wex_load(name);
    // Read before the classes are freed, while their memory still counts.
    int after = (int)zu_lowmem_getused();
    tstr message;
    // Classes are taken from the end of the container until the count from before the load is
    // reached, so those loaded earlier stay. The loop relies on zu_wex_free lowering nbclass.
    while (w.nbclass > nbclass) {
        zu_twex *c = w.wexclass[w.nbclass - 1].get();
        snprintf(message, sizeof message, "Freeing class %.480s...", c->name);
        zu_winbox_printconsol(message);
        zu_wex_free(c);
    }
    snprintf(message, sizeof message, "Wxx total memory size:%d", after - before);
    zu_winbox_printconsol(message);
}

int zu_wextools_packwxz(const char *target, const char *source) { return pack(target, source, "", 0); }

uint8_t *zu_wextools_packwxzparts(const char *target, const char *source, const void *const *parts,
                                  const int *sizes, int count, int *size, uint8_t *into, int intosize,
                                  const uint8_t *same)
{
    *size = 0;
    // Summed in 64 bits so that many large parts cannot wrap. The limit of half the int range
    // leaves room for the header and for packed data that grows.
    int64_t total = 0;
    for (int i = 0; i < count; i++)
        total += sizes[i] > 0 ? sizes[i] : 0;
    if (target == nullptr || source == nullptr || total <= 0 || total > INT32_MAX / 2) return nullptr;
    tstr message;
    snprintf(message, sizeof message, "Packing:\"%.240s\" to \"%.240s\"...", source, target);
    zu_wextools_print(message);
    int level = zu_sys_getdebugmode() != 0 ? 2 : zu_sys_getpack();
    if (level < 0 || level > 5) return nullptr; // the save would write nothing
    const int n = (int)total;
    auto join = [&] {
        auto *joined = static_cast<uint8_t *>(zu_mem_alloc(n));
        for (int i = 0, at = 0; i < count; i++)
            if (sizes[i] > 0) {
                memcpy(joined + at, parts[i], (size_t)sizes[i]);
                at += sizes[i];
            }
        return joined;
    };
    // The caller gets a block of its own, apart from the memory file's buffer; when there is
    // nothing to copy, the result is null and the size 0.
    auto savedfile = [&] {
        void *p = nullptr;
        int length = 0;
        zu_filememory_getbuffer(target, &p, &length);
        uint8_t *copy = p != nullptr && length > 0 ? static_cast<uint8_t *>(zu_mem_copyalloc(p, length)) : nullptr;
        *size = copy != nullptr ? length : 0;
        return copy;
    };
    // The save's own header, written for an empty payload; the data sizes
    // and the payload then follow it here, so that the parts are copied
    // once instead of through a joined file, a copy and a saved file.
    zu_packfile_save(target, source, nullptr, level, 0, "", 0);
    void *p = nullptr;
    int headersize = 0;
    zu_filememory_getbuffer(target, &p, &headersize);
    const uint8_t *header = static_cast<const uint8_t *>(p);
    // What a header ends with when the payload is empty: two chunks, each a four-letter tag and a
    // length that counts its own eight bytes. DSIZ is 16 long, for the packed and the unpacked
    // size, both 0 here; DATA is 8 long, for no content.
    static const uint8_t emptytail[24] = {'D', 'S', 'I', 'Z', 16, 0, 0, 0, 0, 0, 0, 0,
                                          0,   0,   0,   0,   'D', 'A', 'T', 'A', 8, 0, 0, 0};
    // Lowest byte first whatever the machine's own order: 0x1234 is written as 34 12 00 00.
    auto le32 = [](uint8_t *at, uint32_t v) {
        for (int b = 0; b < 4; b++)
            at[b] = (uint8_t)(v >> (8 * b));
    };
    uint8_t whole[4];
    le32(whole, (uint32_t)headersize);
    // The header is patched only if it has the expected shape: the PAKF tag, its own length in
    // bytes 4 to 7 and the empty tail at the end. The 32 bytes are the least that holds these, 8
    // in front and 24 behind.
    if (header == nullptr || headersize < 32 || memcmp(header, "PAKF", 4) != 0 || memcmp(header + 4, whole, 4) != 0 ||
        memcmp(header + headersize - 24, emptytail, 24) != 0) {
        // A header of another layout: the plain save of the joined bytes.
        uint8_t *joined = join();
        zu_packfile_save(target, source, joined, level, n, "", 0);
        zu_mem_dealloc(joined);
        return savedfile();
    }
    const int head = headersize - 24;
    // Patches four numbers into a copy of the header. With a header of 100 bytes, 1000 bytes of
    // parts and 600 packed, head is 76: byte 4 gets 700, byte 84 gets 600, byte 88 gets 1000 and
    // byte 96 gets 608.
    auto writeheader = [&](uint8_t *out, int packedsize, int64_t length) {
        memcpy(out, header, (size_t)head);
        le32(out + 4, (uint32_t)length);
        memcpy(out + head, emptytail, 24);
        le32(out + head + 8, (uint32_t)packedsize);
        le32(out + head + 12, (uint32_t)n);
        le32(out + head + 20, (uint32_t)(8 + packedsize));
    };
    // Stored unpacked, the program is its header and the parts one after
    // the other: a block laid out for the same sizes needs only what changed.
    if (level == 0 && into != nullptr && same != nullptr && (int64_t)intosize == (int64_t)headersize + n) {
        writeheader(into, n, intosize);
        uint8_t *at = into + headersize;
        for (int i = 0; i < count; i++)
            if (sizes[i] > 0) {
                if (same[i] == 0) memcpy(at, parts[i], (size_t)sizes[i]);
                // The position moves past kept parts too, otherwise the next changed part would
                // land on top of them.
                at += sizes[i];
            }
        *size = intosize;
        return into;
    }
    uint8_t *joined = nullptr, *packed = nullptr;
    // Right as it stands for level 0, where the parts are stored as they are; packing replaces it
    // with the real packed size.
    int packedsize = n;
    if (level != 0) {
        joined = join();
        packed = static_cast<uint8_t *>(zu_mem_alloc(zu_crunch_getsize(n)));
        zu_crunch_pack(joined, nullptr, packed, 0, &packedsize, level);
        zu_mem_dealloc(joined);
    }
    const int64_t length = (int64_t)headersize + packedsize;
    auto *out = static_cast<uint8_t *>(zu_mem_alloc((int)length));
    writeheader(out, packedsize, length);
    uint8_t *at = out + headersize;
    // Null here means level 0, so the parts go straight into the new block without being joined
    // first.
    if (packed != nullptr) {
        memcpy(at, packed, (size_t)packedsize);
        zu_mem_dealloc(packed);
    } else {
        for (int i = 0; i < count; i++)
            if (sizes[i] > 0) {
                memcpy(at, parts[i], (size_t)sizes[i]);
                at += sizes[i];
            }
    }
    *size = (int)length;
    return out;
}

int zu_wextools_packwxc(const char *target, const char *source, const char *password, int mode)
{
    return pack(target, source, password, mode);
}

void zu_wextools_killfile(const char *name)
{
    if (name == nullptr) return;
    tstr message;
    snprintf(message, sizeof message, "Deleting file:\"%.480s\"...", name);
    zu_wextools_print(message);
    zu_file_kill(name);
}

void zu_wextools_convertbintoc(const char *source, const char *target, const char *name)
{
    if (source == nullptr || target == nullptr || name == nullptr) return;
    converting(source, target, name);
    int size = 0;
    uint8_t *bytes = zu_file_readwhole(source, &size);
    std::string text = "zu_uint8 ";
    text += name;
    text += "[]=\n{\n";
    for (int i = 0; i < size; i++) {
        if (i % 64 == 0) text += "  ";
        hexbyte(text, bytes[i]);
        // The last byte is tested first, so a size that is a multiple of 64 ends without a comma.
        // 65 bytes give a full line ending in a comma and a line of one byte.
        if (i + 1 == size)
            text += "\n";
        else if (i % 64 == 63)
            text += ",\n";
        else
            text += ",";
    }
    text += "};\n";
    zu_mem_dealloc(bytes);
    writetext(target, text);
}

void zu_wextools_convertbintowex(const char *source, const char *target, const char *name)
{
    if (source == nullptr || target == nullptr || name == nullptr) return;
    converting(source, target, name);
    int size = 0;
    uint8_t *bytes = zu_file_readwhole(source, &size);
    std::string text = "labeldatabyte ";
    text += name;
    text += "\n";
    for (int i = 0; i < size; i++) {
        // Every line opens with its own databyte, so commas stand only between bytes of the same
        // line. 40 bytes give one line of 32 and one of 8.
        text += i % 32 == 0 ? "databyte " : ",";
        hexbyte(text, bytes[i]);
        // The second test closes a short last line; when the size is a multiple of 32 both hold at
        // once and still add a single line end.
        if (i % 32 == 31 || i + 1 == size) text += "\n";
    }
    zu_mem_dealloc(bytes);
    writetext(target, text);
}
