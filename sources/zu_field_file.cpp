// Velkoran Zu option fields: the stored form (the FIEL chunk and field
// files), the text form in a text document, and the documents a field may
// own. A field's text document is the toolkit's and its graph the graph
// editor's, so this part of the field sits above both.
#include "zu_field.h"

#include "zu_array.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_grapheditor.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_winbox.h"

#include <cstring>

namespace {

// Part k of a value or argument k of a control; empty when missing.
void part(char *out, const char *text, int k)
{
    if (zu_str_getfield(out, text, k) < 0) out[0] = 0;
}

// The field frees and copies its documents through these; they are handed
// over before any document is attached.
void attachdocuments()
{
    static const zu_tfielddocuments documents = {zu_winbox_texteditorfree, zu_winbox_texteditorcopy,
                                                 zu_grapheditor_free, zu_grapheditor_copy};
    zu_field_setdocuments(&documents);
}

} // namespace

void zu_field_settexteditor(zu_tfield *field, zu_twbtexteditor *document)
{
    attachdocuments();
    if (field != nullptr) zu_p32set(field->texteditor, document);
}

void zu_field_setgrapheditor(zu_tfield *field, zu_tgrapheditor *graph)
{
    attachdocuments();
    if (field != nullptr) zu_p32set(field->grapheditor, graph);
}

namespace {

// A text between double quotes, every double quote inside doubled so that
// the splitter gives the text back.
void appendquoted(char *line, const char *text)
{
    zu_str_append(line, "\"");
    for (const char *c = text; *c != 0; c++) {
        if (*c == '"') zu_str_appendchar(line, '"');
        zu_str_appendchar(line, *c);
    }
    zu_str_append(line, "\"");
}

} // namespace

// The FIEL chunk.

namespace {

// Layout of version 2067 on: one NODE of keys with six children each.
constexpr int NODEVERSION = 2067;
// Nested fields deeper than this are not read: a file cannot exhaust the stack.
constexpr int MAXDEPTH = 64;
// Keys of the first layout: their slots are allocated before unpacking.
constexpr int MAXOLDKEY = 65536;

void writevalue(int file, const char *tag, int value)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_writeint32(file, value);
    zu_filechunck_close(file);
}

void writeslot(int file, const char *tag, const char *slot, int size)
{
    zu_filechunck_openwrite(file, tag);
    zu_filechunck_write(file, slot, size);
    zu_filechunck_close(file);
}

int readint(int file)
{
    int v = 0;
    zu_filechunck_readint32(file, &v);
    return v;
}

// Data bytes of the innermost open chunk that lie inside the file.
int datasize(int file, int limit)
{
    int start = zu_filechunck_getcurrentstart(file) + 8, end = zu_filechunck_getcurrentend(file);
    if (end > limit) end = limit;
    return end > start ? end - start : 0;
}

// A text slot from a chunk: never more than the slot, always terminated.
void readslot(int file, int limit, char *slot, int size)
{
    int n = datasize(file, limit);
    zu_filechunck_read(file, slot, n < size ? n : size);
    slot[size - 1] = 0;
}

// The first layout: n slots of one size, packed with the field's method.
bool readslots(int file, int limit, const char *tag, int pack, uint8_t **slots, int *count, int size)
{
    if (zu_filechunck_openread(file, limit, tag, 0) < 0) return false;
    int n = readint(file);
    int stored = datasize(file, limit) - 4;
    if (*count < 0) {
        // No method unpacks a byte into more than this many.
        static const int ratio[6] = {1, 64, 512, 32, 8, 256};
        int64_t most = pack < 0 || pack > 5 ? 0 : (int64_t)(stored < 0 ? 0 : stored) * ratio[pack] / size;
        if (most > MAXOLDKEY) most = MAXOLDKEY;
        if (n < 0) n = 0;
        if (n > most) n = (int)most;
        *count = n;
    }
    int unpacked = *count * size;
    *slots = static_cast<uint8_t *>(zu_mem_clearalloc(unpacked > 0 ? unpacked : 1));
    if (stored > 0 && unpacked > 0)
        zu_filechunck_readdata(file, pack == 0 && stored > unpacked ? unpacked : stored, unpacked, *slots, pack);
    zu_filechunck_close(file);
    return true;
}

zu_tfield *loadfield(int file, int limit, int offset, int depth, bool report, int *next);

// Opens the chunk of a field found from offset, under either tag.
bool openfield(int file, int limit, int offset)
{
    return zu_filechunck_openread(file, limit, "FIEL", offset) >= 0 ||
           zu_filechunck_openread(file, limit, "KINF", offset) >= 0;
}

void loadnode(int file, int limit, zu_tfield *field, int depth)
{
    int count = readint(file);
    // A key takes at least one 8-byte child: a count past that is damage.
    int most = (datasize(file, limit) - 4) / 8;
    if (count < 0) count = 0;
    if (count > most) count = most;
    int position = 4;
    if (count > 0) {
        void *p = nullptr;
        // Keys whose block no int can size are damage too: none are read.
        if (zu_array_insertblockdebug(&field->nbkey, &p, (int)sizeof(tfieldkey), 0, count, __FILE__, __LINE__) ==
            nullptr)
            count = 0;
        zu_p32set(field->key, static_cast<tfieldkey *>(p));
    }
    for (int i = 0; i < count; i++) {
        tfieldkey *key = &field->key.get()[i];
        static const char *const tags[] = {"KEY_", "VALU", "CTRL", "IDEN", "COLO"};
        for (const char *tag : tags) {
            if (zu_filechunck_openread(file, limit, tag, position) < 0) continue;
            if (tag[0] == 'K')
                readslot(file, limit, key->name, ZU_FIELD_NAMESIZE);
            else if (tag[0] == 'V')
                readslot(file, limit, key->value, ZU_FIELD_VALUESIZE);
            else if (tag[1] == 'T')
                readslot(file, limit, key->control, ZU_FIELD_CONTROLSIZE);
            else if (tag[0] == 'I')
                key->id = readint(file);
            else
                key->color = (uint32_t)readint(file);
            position = zu_filechunck_close(file);
        }
        int after = position;
        zu_tfield *sub = nullptr;
        if (depth < MAXDEPTH) {
            sub = loadfield(file, limit, position, depth + 1, false, &after);
        } else if (openfield(file, limit, position)) {
            after = zu_filechunck_close(file);
        }
        zu_p32set(key->field, sub);
        position = after;
    }
}

// Reads the field chunk found from offset; next receives the offset after
// it when one was found.
zu_tfield *loadfield(int file, int limit, int offset, int depth, bool report, int *next)
{
    if (!openfield(file, limit, offset)) {
        if (report) zu_winbox_printcolorconsol("zu_field_loadchunck() error: [FIEL] not found!", 0x8000);
        return nullptr;
    }
    zu_tfield *field = nullptr;
    int version = 0, pack = 0;
    bool usable = zu_filechunck_openread(file, limit, "VERS", 0) >= 0;
    if (usable) {
        version = readint(file);
        zu_filechunck_close(file);
        usable = version >= 256 && zu_filechunck_openread(file, limit, "PACK", 0) >= 0;
    }
    if (usable) {
        pack = readint(file);
        zu_filechunck_close(file);
        field = zu_field_new();
        if (zu_filechunck_openread(file, limit, "NAME", 0) >= 0) {
            zu_filechunck_readpackedstring(file, field->name);
            zu_filechunck_close(file);
        }
    }
    if (field != nullptr && version < NODEVERSION) {
        uint8_t *names = nullptr, *values = nullptr;
        int count = -1;
        if (readslots(file, limit, "KEY_", pack, &names, &count, ZU_FIELD_NAMESIZE) &&
            readslots(file, limit, "VALU", pack, &values, &count, ZU_FIELD_VALUESIZE)) {
            if (count > 0) {
                void *p = nullptr;
                zu_array_insertblockdebug(&field->nbkey, &p, (int)sizeof(tfieldkey), 0, count, __FILE__, __LINE__);
                zu_p32set(field->key, static_cast<tfieldkey *>(p));
            }
            for (int i = 0; i < count; i++) {
                tfieldkey *key = &field->key.get()[i];
                memcpy(key->name, names + i * ZU_FIELD_NAMESIZE, ZU_FIELD_NAMESIZE);
                memcpy(key->value, values + i * ZU_FIELD_VALUESIZE, ZU_FIELD_VALUESIZE);
                key->name[ZU_FIELD_NAMESIZE - 1] = 0;
                key->value[ZU_FIELD_VALUESIZE - 1] = 0;
            }
        } else {
            zu_field_free(field);
            field = nullptr;
        }
        zu_mem_dealloc(names);
        zu_mem_dealloc(values);
    } else if (field != nullptr) {
        if (zu_filechunck_openread(file, limit, "NODE", 0) >= 0) {
            loadnode(file, limit, field, depth);
            int position = zu_filechunck_close(file);
            // An old file without documents is not an error.
            attachdocuments();
            if (zu_filechunck_openread(file, limit, "ETXT", position) >= 0) {
                zu_filechunck_close(file);
                zu_p32set(field->texteditor, zu_winbox_texteditorloadchunck(file, limit, position));
            }
            if (zu_filechunck_openread(file, limit, "GRPH", position) >= 0) {
                zu_filechunck_close(file);
                zu_p32set(field->grapheditor, zu_grapheditor_loadchunck(file, limit, position));
            }
        } else {
            zu_field_free(field);
            field = nullptr;
        }
    }
    int after = zu_filechunck_close(file);
    if (next != nullptr) *next = after;
    return field;
}

} // namespace

int zu_field_savechunck(zu_tfield *field, int file)
{
    zu_filechunck_openwrite(file, "FIEL");
    if (field == nullptr) return zu_filechunck_close(file);
    writevalue(file, "VERS", ZU_SYS_VERSION);
    writevalue(file, "PACK", zu_sys_getpack());
    zu_filechunck_openwrite(file, "NAME");
    zu_filechunck_writepackedstring(file, field->name);
    zu_filechunck_close(file);
    zu_filechunck_openwrite(file, "NODE");
    zu_filechunck_writeint32(file, field->nbkey);
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *key = &field->key.get()[i];
        writeslot(file, "KEY_", key->name, ZU_FIELD_NAMESIZE);
        writeslot(file, "VALU", key->value, ZU_FIELD_VALUESIZE);
        writeslot(file, "CTRL", key->control, ZU_FIELD_CONTROLSIZE);
        writevalue(file, "IDEN", key->id);
        writevalue(file, "COLO", (int)key->color);
        zu_field_savechunck(key->field.get(), file);
    }
    zu_filechunck_close(file);
    zu_winbox_texteditorsavechunck(field->texteditor.get(), file);
    zu_grapheditor_savechunck(field->grapheditor.get(), file);
    return zu_filechunck_close(file);
}

zu_tfield *zu_field_loadchunck(int file, int limit, int offset)
{
    return loadfield(file, limit, offset, 0, true, nullptr);
}

void zu_field_save(zu_tfield *field, const char *filename)
{
    if (field == nullptr) return;
    int file = zu_file_safeopen(filename);
    if (file < 0) {
        zu_winbox_savefailed("zu_field_save()", filename);
        return;
    }
    zu_field_savechunck(field, file);
    if (zu_file_safeclose(file, 1) != 0) zu_winbox_savefailed("zu_field_save()", filename);
}

zu_tfield *zu_field_load(const char *filename) { return zu_file_loadwhole(filename, zu_field_loadchunck); }

zu_twbtexteditor *zu_field_exporttotexteditor(zu_tfield *field)
{
    if (field == nullptr) return nullptr;
    zu_twbtexteditor *document = zu_winbox_texteditornew();
    for (int i = 0; i < field->nbkey; i++) {
        const tfieldkey *k = &field->key.get()[i];
        tstr line = "";
        zu_str_append(line, k->name);
        zu_str_append(line, "(");
        appendquoted(line, k->value);
        zu_str_append(line, ",");
        appendquoted(line, k->control);
        zu_str_append(line, ")");
        zu_winbox_texteditorinsertline(document, line, -1, -1, -1);
    }
    return document;
}

void zu_field_importfromtexteditor(zu_tfield *field, zu_twbtexteditor *document)
{
    if (field == nullptr || document == nullptr) return;
    zu_field_deleteall(field);
    for (int i = 0; i < zu_winbox_texteditorgetnbline(document); i++) {
        char *line = nullptr;
        zu_winbox_texteditorgetline(document, &line, nullptr, nullptr, i);
        tstr name, value, control;
        if (zu_str_getfield(name, line, 0) < 0) continue;
        part(value, line, 1);
        part(control, line, 2);
        zu_field_insertkey(field, name, value, control);
    }
}
