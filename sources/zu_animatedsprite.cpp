// Velkoran Zu animated sprites.
#include "zu_animatedsprite.h"

#include "zu_bitmap.h"
#include "zu_console.h"
#include "zu_crunch.h"
#include "zu_file.h"
#include "zu_filechunck.h"
#include "zu_mem.h"
#include "zu_str.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_xarray.h"

#include <cstring>

namespace {

// Plays an animation held as an array of bitmap addresses, and loads, saves, copies and edits it.
// With the compressed flag set, the frames stay crunched and the current one is unpacked into a
// single work picture, which is what callers get to draw; without it they get the frame itself.
// zu_animatedsprite_manage, called regularly, unpacks the frame chosen by the call before and then
// moves the index on by the time passed. Loading and inserting compare pictures with frame 0, so
// that frames share its size and depth and fit the work picture.
constexpr int packedlevel = 3;

zu_tbitmap *frame(zu_tanimatedsprite *s, int i)
{
    // Null stands for a bad index as well as for a cell left empty by loading, so callers test the
    // result.
    if (s->frames == nullptr || i < 0 || i >= zu_xarray_getnbcell(s->frames)) return nullptr;
    return zu_ptr<zu_tbitmap>(*static_cast<uint32_t *>(zu_xarray_getcell(s->frames, i, 0)));
}

int count(zu_tanimatedsprite *s) { return s->frames == nullptr ? 0 : zu_xarray_getnbcell(s->frames); }

bool samekind(const zu_tbitmap *a, const zu_tbitmap *b)
{
    // The crunch level is not compared, so a packed frame can match the plain work picture.
    return a->sizex == b->sizex && a->sizey == b->sizey && a->bitpixel == b->bitpixel;
}

void freework(zu_tanimatedsprite *s)
{
    zu_bitmap_free(s->workbitmap);
    // Cleared so that the freed picture is not used or freed again; unpackcurrent does nothing
    // while it is null.
    s->workbitmap = nullptr;
}

// The work picture made again from frame 0, when there is one.
void makework(zu_tanimatedsprite *s)
{
    freework(s);
    // Without a frame 0 there is no size to take, and the sprite stays without a work picture.
    zu_tbitmap *first = frame(s, 0);
    if (first != nullptr)
        s->workbitmap = zu_bitmap_create("animatedsprite", first->sizex, first->sizey, first->bitpixel);
}

// The current frame's palette and pixels into the work picture. Nothing
// unless the frame is of the work picture's size and depth, so a frame
// that does not fit can never write past it.
void unpackcurrent(zu_tanimatedsprite *s)
{
    zu_tbitmap *f = frame(s, s->currentindex), *w = s->workbitmap;
    if (f == nullptr || w == nullptr || f->picture == nullptr || !samekind(f, w)) return;
    // The size of the unpacked pixels, not of the crunched data in f->size. The next line holds it
    // against the room in the work picture.
    int n = zu_bitmap_calculatepixelsize(f->sizex, f->sizey, f->bitpixel);
    if (n < 1 || n > w->size || w->crunch != 0) return;
    // A frame without a palette leaves the previous one in place.
    if (f->palette != nullptr) memcpy(w->palette, f->palette, sizeof(tpalette));
    // If the unpacker gives fewer than n bytes, the rest reads 0 instead of showing the previous
    // frame.
    memset(w->picture, 0, (size_t)n);
    if (f->crunch >= 0 && f->crunch <= 5) {
        // The unpacker takes the addresses of these pointers, so it gets copies and the two
        // bitmaps keep their own.
        uint8_t *src = f->picture, *dst = w->picture;
        zu_crunch_unpack(&src, &dst, n, f->crunch, f->size);
        return;
    }
    // Levels the byte unpacker does not take go through the picture codecs.
    zu_tbitmap *plain = zu_bitmap_copy(f);
    // Done on a copy, so the frame itself stays crunched. If the result is not plain, nothing is
    // copied and the work picture stays cleared.
    zu_bitmap_crunch(plain, 0);
    if (zu_bitmap_isplain(plain) && samekind(plain, w)) memcpy(w->picture, plain->picture, (size_t)n);
    zu_bitmap_free(plain);
}

// The cell must already exist. A picture it held is not freed here; that is up to the caller.
void setframe(zu_tanimatedsprite *s, int i, zu_tbitmap *b)
{
    *static_cast<uint32_t *>(zu_xarray_getcell(s->frames, i, 0)) = b == nullptr ? 0 : zu_addr32(b);
}

void eachframe(zu_tanimatedsprite *s, int level)
{
    for (int i = 0; i < count(s); i++) {
        zu_tbitmap *f = frame(s, i);
        // Cells left empty by loading are skipped. Level 0 unpacks.
        if (f != nullptr) zu_bitmap_crunch(f, level);
    }
}

int32_t readint(int handle, int filelen, const char *tag, int32_t fallback)
{
    int32_t v = fallback;
    if (zu_filechunck_openread(handle, filelen, tag, 0) < 0) return fallback;
    // The distance from start to end includes the chunk's 8-byte head: a chunk with one integer
    // measures 12 and leaves 4.
    int payload = zu_filechunck_getcurrentend(handle) - zu_filechunck_getcurrentstart(handle) - 8;
    // A failed read may have changed part of v, so the fallback is put back.
    if (payload < 4 || zu_filechunck_read(handle, &v, 4) != 4) v = fallback;
    zu_filechunck_close(handle);
    return v;
}

void writeint(int handle, const char *tag, int32_t v)
{
    zu_filechunck_openwrite(handle, tag);
    zu_filechunck_writeint32(handle, v);
    zu_filechunck_close(handle);
}

// The frames of BITM: a count, then one VKPF per frame. A count that the
// chunk cannot hold (8 bytes per picture chunk at least) is cut to what
// it can; a frame that does not match frame 0 in size and depth is left
// out (null), so every frame fits the work picture.
void readframes(int handle, int filelen, zu_tanimatedsprite *s)
{
    if (zu_filechunck_openread(handle, filelen, "BITM", 0) < 0) return;
    // Kept now, because the loop opens other chunks inside this one.
    int start = zu_filechunck_getcurrentstart(handle), end = zu_filechunck_getcurrentend(handle);
    int32_t n = 0;
    int payload = end - start - 8;
    if (payload >= 4 && zu_filechunck_read(handle, &n, 4) == 4 && n > 0) {
        // A payload of 100 bytes has room for (100 - 4) / 8 = 12 frames, so a count of 500 becomes
        // 12.
        if (n > (payload - 4) / 8) n = (payload - 4) / 8;
        if (n > 0) zu_xarray_insertblock(s->frames, 0, n);
        // The loop below looks at frame 0 before it has stored it, so the new cells must read as
        // null.
        for (int i = 0; i < n; i++)
            setframe(s, i, nullptr);
        // Skips the 4 bytes of the count.
        int offset = 4;
        for (int i = 0; i < n; i++) {
            // Opened only to learn where the picture starts and, on closing, where the next one
            // does; zu_bitmap_loadchunck then opens it again.
            int at = zu_filechunck_openread(handle, filelen, "VKPF", offset);
            // The cell stays null but is still counted, so the number of frames does not shrink.
            if (at < 0) continue;
            int next = zu_filechunck_close(handle);
            // Turns the position into an offset within the payload of BITM: with start 100 and a
            // picture at 112, 112 - 108 = 4, right behind the count.
            zu_tbitmap *b = zu_bitmap_loadchunck(handle, filelen, at - (start + 8));
            // Moves on even when the picture failed to load, so the frames after it are still
            // read.
            offset = next;
            zu_tbitmap *first = frame(s, 0);
            // While frame 0 is empty there is nothing to compare with, and the picture is kept.
            if (b != nullptr && first != nullptr && !samekind(b, first)) {
                zu_bitmap_free(b);
                b = nullptr;
            }
            setframe(s, i, b);
        }
    }
    zu_filechunck_close(handle);
}

} // namespace

zu_tanimatedsprite *zu_animatedsprite_new(void)
{
    auto *s = static_cast<zu_tanimatedsprite *>(zu_mem_clearalloc((int)sizeof(zu_tanimatedsprite)));
    // The other fields stay 0 from the cleared block. The cells of the array are 4 bytes, one
    // 32-bit address each.
    s->flags = zu_animatedsprite_flagcompressed;
    s->freq = 1000;
    s->frames = zu_xarray_newfastarray(4);
    return s;
}

zu_tanimatedsprite *zu_animatedsprite_load(const char *filename)
{
    return zu_file_loadwhole(filename, zu_animatedsprite_loadchunck);
}

zu_tanimatedsprite *zu_animatedsprite_loadchunck(int filenum, int filelen, int offset)
{
    if (zu_filechunck_openread(filenum, filelen, "ASPR", offset) < 0) {
        zu_winbox_printcolorconsol("zu_animatedsprite_loadchunck() error: [ASPR] not found!",
                                   zu_bitmap_pixelconvert24to16(128, 0, 0));
        return nullptr;
    }
    readint(filenum, filelen, "VERS", 0);
    zu_tanimatedsprite *s = zu_animatedsprite_new();
    // A loaded sprite does not keep the defaults of a new one: without a FREQ chunk it gets 0, at
    // which zu_animatedsprite_manage does not advance.
    s->flags = 0;
    s->freq = 0;
    if (zu_filechunck_openread(filenum, filelen, "NAME", 0) >= 0) {
        int payload = zu_filechunck_getcurrentend(filenum) - zu_filechunck_getcurrentstart(filenum) - 8;
        // A longer name is cut to the buffer. The last byte is then set to 0, since the read may
        // have filled it.
        int n = payload < ZU_STRSIZE ? payload : ZU_STRSIZE;
        if (n > 0) zu_filechunck_read(filenum, s->name, n);
        s->name[ZU_STRSIZE - 1] = 0;
        zu_filechunck_close(filenum);
    }
    s->flags = readint(filenum, filelen, "FLAG", 0);
    s->freq = readint(filenum, filelen, "FREQ", 0);
    readframes(filenum, filelen, s);
    // Comes after the flags and the frames, as it depends on the one and takes its size from the
    // other.
    if ((s->flags & zu_animatedsprite_flagcompressed) != 0) makework(s);
    zu_filechunck_close(filenum);
    return s;
}

int zu_animatedsprite_save(zu_tanimatedsprite *sprite, const char *filename)
{
    int handle = zu_file_safeopen(filename);
    if (handle < 0) return zu_winbox_savefailed("zu_animatedsprite_save()", filename);
    zu_animatedsprite_savechunck(sprite, handle);
    // Success is what closing the file reports.
    return zu_file_safeclose(handle, 1) == 0 ? 0 : zu_winbox_savefailed("zu_animatedsprite_save()", filename);
}

int zu_animatedsprite_savechunck(zu_tanimatedsprite *sprite, int filenum)
{
    zu_filechunck_openwrite(filenum, "ASPR");
    // A null sprite still leaves an empty ASPR chunk in the file.
    if (sprite == nullptr) return zu_filechunck_close(filenum);
    writeint(filenum, "VERS", zu_velkoran_getversion());
    zu_filechunck_openwrite(filenum, "NAME");
    // The whole buffer is written, so the chunk has the same length for any name.
    zu_filechunck_write(filenum, sprite->name, ZU_STRSIZE);
    zu_filechunck_close(filenum);
    writeint(filenum, "FLAG", sprite->flags);
    writeint(filenum, "FREQ", sprite->freq);
    zu_filechunck_openwrite(filenum, "BITM");
    int n = count(sprite);
    // The count must come first: readframes takes it from the first 4 bytes and looks for pictures
    // behind it.
    zu_filechunck_writeint32(filenum, n);
    for (int i = 0; i < n; i++)
        zu_bitmap_savechunck(frame(sprite, i), filenum);
    zu_filechunck_close(filenum);
    return zu_filechunck_close(filenum);
}

void zu_animatedsprite_free(zu_tanimatedsprite *sprite)
{
    if (sprite == nullptr) return;
    // The attached object goes only if a function to delete it was given; otherwise it stays with
    // whoever set it. This runs while the sprite is still whole.
    if (sprite->parentclass != nullptr && sprite->deleteparentclass != nullptr)
        sprite->deleteparentclass(sprite->parentclass);
    // The array holds just addresses, so the pictures are freed one by one, and before the array
    // that leads to them.
    for (int i = 0; i < count(sprite); i++)
        zu_bitmap_free(frame(sprite, i));
    freework(sprite);
    zu_xarray_free(sprite->frames);
    zu_mem_dealloc(sprite);
}

zu_tanimatedsprite *zu_animatedsprite_copy(zu_tanimatedsprite *sprite)
{
    if (sprite == nullptr) return nullptr;
    zu_tanimatedsprite *c = zu_animatedsprite_new();
    // Set aside because the assignment below overwrites c->frames with the source's array; without
    // this the new array would be lost and both sprites would free the same one.
    zu_txarray *frames = c->frames;
    *c = *sprite;
    // The attached object stays with the source, so that it is not deleted twice.
    c->parentclass = nullptr;
    c->deleteparentclass = nullptr;
    c->frames = frames;
    // Copied rather than made afresh, so the copy shows the same picture as the source at once.
    c->workbitmap = zu_bitmap_copy(sprite->workbitmap);
    int n = count(sprite);
    if (n > 0) zu_xarray_insertblock(frames, 0, n);
    for (int i = 0; i < n; i++)
        setframe(c, i, zu_bitmap_copy(frame(sprite, i)));
    return c;
}

void *zu_animatedsprite_getparentclass(zu_tanimatedsprite *sprite)
{
    return sprite == nullptr ? nullptr : sprite->parentclass;
}

int zu_animatedsprite_setparentclass(zu_tanimatedsprite *sprite, void *parentclass,
                                     zu_tdeleteparentclass deleteparentclass)
{
    if (sprite == nullptr) return -1;
    // An object set earlier is replaced without being deleted.
    sprite->parentclass = parentclass;
    sprite->deleteparentclass = deleteparentclass;
    return 0;
}

// Gives the sprite's own buffer, not a copy, so it is valid only as long as the sprite.
char *zu_animatedsprite_getname(zu_tanimatedsprite *sprite) { return sprite == nullptr ? nullptr : sprite->name; }

int zu_animatedsprite_setname(zu_tanimatedsprite *sprite, const char *name)
{
    if (sprite == nullptr) return -1;
    zu_str_copy(sprite->name, name == nullptr ? "" : name);
    return 0;
}

int zu_animatedsprite_getfreq(zu_tanimatedsprite *sprite) { return sprite == nullptr ? 0 : sprite->freq; }

int zu_animatedsprite_setfreq(zu_tanimatedsprite *sprite, int freq)
{
    if (sprite == nullptr) return -1;
    // This is how long a frame lasts, in units of zu_sys_gettimer, so a larger value plays slower.
    // Below 1 the animation stands still.
    sprite->freq = freq;
    return 0;
}

int zu_animatedsprite_getcurrentcounter(zu_tanimatedsprite *sprite) { return sprite == nullptr ? 0 : sprite->counter; }

int zu_animatedsprite_setcurrentcounter(zu_tanimatedsprite *sprite, int count)
{
    if (sprite == nullptr) return -1;
    // The time already spent on the current frame. At freq or more, the next
    // zu_animatedsprite_manage moves on.
    sprite->counter = count;
    return 0;
}

int zu_animatedsprite_getcurrentindex(zu_tanimatedsprite *sprite)
{
    // May be ahead of the work picture: zu_animatedsprite_manage moves the index after unpacking,
    // so the new frame is unpacked at the call that follows.
    return sprite == nullptr ? 0 : sprite->currentindex;
}

int zu_animatedsprite_setcurrentindex(zu_tanimatedsprite *sprite, int index)
{
    if (sprite == nullptr) return -1;
    int n = count(sprite);
    if (n == 0) return 0;
    // Wraps both ways: with 5 frames, 7 becomes 2 and -1 becomes 4.
    index %= n;
    if (index < 0) index += n;
    sprite->currentindex = index;
    // The frame is unpacked right here, and marking it so spares zu_animatedsprite_manage from
    // doing it again.
    sprite->lastunpackedindex = index;
    if ((sprite->flags & zu_animatedsprite_flagcompressed) != 0) unpackcurrent(sprite);
    // A jump does not count as a loop.
    sprite->flags &= ~zu_animatedsprite_flaglooped;
    return 0;
}

int zu_animatedsprite_iscompressed(zu_tanimatedsprite *sprite)
{
    return sprite != nullptr && (sprite->flags & zu_animatedsprite_flagcompressed) != 0 ? 1 : 0;
}

int zu_animatedsprite_islooped(zu_tanimatedsprite *sprite)
{
    // Holds only until the next zu_animatedsprite_manage, which clears it, so it has to be read
    // after each of those calls.
    return sprite != nullptr && (sprite->flags & zu_animatedsprite_flaglooped) != 0 ? 1 : 0;
}

int zu_animatedsprite_setcompressed(zu_tanimatedsprite *sprite, int compression)
{
    if (sprite == nullptr) return -1;
    // Any value but 0 means the one fixed level; zu_animatedsprite_recompress takes a level of the
    // caller's choice.
    if (compression != 0) {
        sprite->flags |= zu_animatedsprite_flagcompressed;
        eachframe(sprite, packedlevel);
        makework(sprite);
    } else {
        sprite->flags &= ~zu_animatedsprite_flagcompressed;
        eachframe(sprite, 0);
        // Plain frames are handed out directly, so the work picture is no longer needed.
        freework(sprite);
    }
    return 0;
}

int zu_animatedsprite_recompress(zu_tanimatedsprite *sprite, int crunch)
{
    if (sprite == nullptr) return -1;
    eachframe(sprite, crunch);
    // Only levels 1 to 5 count as compressed. For any other, the flag goes and
    // zu_animatedsprite_getcurrentbitmap hands out the frame itself.
    if (crunch >= 1 && crunch <= 5) {
        sprite->flags |= zu_animatedsprite_flagcompressed;
        makework(sprite);
    } else {
        sprite->flags &= ~zu_animatedsprite_flagcompressed;
        freework(sprite);
    }
    return 0;
}

int zu_animatedsprite_manage(zu_tanimatedsprite *sprite)
{
    if (sprite == nullptr) return -1;
    int n = count(sprite);
    if (n == 0) return 0;
    // Cleared at each call, so the flag tells of a wrap in this call alone.
    sprite->flags &= ~zu_animatedsprite_flaglooped;
    // Comes before the time step, so the work picture shows the frame that was current when the
    // call began.
    if (sprite->currentindex != sprite->lastunpackedindex) {
        sprite->lastunpackedindex = sprite->currentindex;
        if ((sprite->flags & zu_animatedsprite_flagcompressed) != 0) unpackcurrent(sprite);
    }
    // Stops a sprite without a frame time here, which also keeps the division below from dividing
    // by 0.
    if (sprite->freq < 1) return 0;
    sprite->counter += zu_sys_gettimer();
    if (sprite->counter >= sprite->freq) {
        // A long gap skips frames and keeps the rest: at a freq of 100, a counter of 250 moves on
        // 2 frames and leaves 50.
        sprite->currentindex += sprite->counter / sprite->freq;
        sprite->counter %= sprite->freq;
        // With 5 frames, index 4 moved on by 2 gives 6, which becomes 1 and sets the flag. A
        // negative index is brought back into range as well.
        if (sprite->currentindex >= n || sprite->currentindex < 0) {
            sprite->flags |= zu_animatedsprite_flaglooped;
            sprite->currentindex %= n;
            if (sprite->currentindex < 0) sprite->currentindex += n;
        }
    }
    return 0;
}

zu_tbitmap *zu_animatedsprite_getcurrentbitmap(zu_tanimatedsprite *sprite)
{
    if (sprite == nullptr) return nullptr;
    // The work picture belongs to the sprite and is overwritten when another frame is unpacked; it
    // is null when there was no frame 0 to make it from.
    if ((sprite->flags & zu_animatedsprite_flagcompressed) != 0) return sprite->workbitmap;
    return frame(sprite, sprite->currentindex);
}

int zu_animatedsprite_insertbitmap(zu_tanimatedsprite *sprite, zu_tbitmap *bitmap, int index)
{
    if (sprite == nullptr || bitmap == nullptr) return -1;
    int n = count(sprite);
    // An index out of range, such as -1, appends.
    if (index < 0 || index > n) index = n;
    zu_tbitmap *first = frame(sprite, 0);
    if (first != nullptr) {
        // The caller's picture itself is changed to match frame 0, even if the insertion then
        // fails.
        if (bitmap->sizex != first->sizex || bitmap->sizey != first->sizey)
            zu_bitmap_changesize(bitmap, first->sizex, first->sizey);
        if (bitmap->bitpixel != first->bitpixel) zu_bitmap_convert(bitmap, first->bitpixel);
    }
    bool packed = (sprite->flags & zu_animatedsprite_flagcompressed) != 0;
    // Crunched like the other frames, so that it can be handed out or unpacked the way they are.
    zu_bitmap_crunch(bitmap, packed ? packedlevel : 0);
    // A picture that could not be brought to the frames' kind stays the
    // caller's.
    if (first != nullptr && !samekind(bitmap, first)) return -1;
    // From here on the picture belongs to the sprite, which frees it.
    zu_xarray_insertcell(sprite->frames, index);
    setframe(sprite, index, bitmap);
    // The work picture takes its form from frame 0, so a new first frame calls for a new one. This
    // also covers the first picture of an empty sprite.
    if (packed && index == 0) makework(sprite);
    return index;
}

int zu_animatedsprite_deletebitmap(zu_tanimatedsprite *sprite, int index)
{
    if (sprite == nullptr) return -1;
    int n = count(sprite);
    if (index < 0 || index >= n) return -1;
    // Freed first, while its cell still leads to it.
    zu_bitmap_free(frame(sprite, index));
    zu_xarray_deletecell(sprite->frames, index);
    // The indexes keep naming a frame.
    n--;
    // Deleting one of 5 frames while index 4 is current leaves 4 frames, and 4 % 4 brings the
    // index to 0.
    if (sprite->currentindex >= n) sprite->currentindex = n > 0 ? sprite->currentindex % n : 0;
    if (sprite->lastunpackedindex >= n) sprite->lastunpackedindex = n > 0 ? sprite->lastunpackedindex % n : 0;
    return 0;
}

// Frames that could not be loaded are counted too, so zu_animatedsprite_getindexedbitmap may give
// null for an index below this.
int zu_animatedsprite_getnbbitmap(zu_tanimatedsprite *sprite) { return sprite == nullptr ? 0 : count(sprite); }

zu_tbitmap *zu_animatedsprite_getindexedbitmap(zu_tanimatedsprite *sprite, int index)
{
    // Gives the stored frame, which is crunched while the sprite is compressed.
    return sprite == nullptr ? nullptr : frame(sprite, index);
}

zu_tbitmap *zu_animatedsprite_getnamedbitmap(zu_tanimatedsprite *sprite, const char *name)
{
    if (sprite == nullptr || name == nullptr) return nullptr;
    for (int i = 0; i < count(sprite); i++) {
        zu_tbitmap *f = frame(sprite, i);
        // Of several frames with the same name, the one with the lowest index is found.
        if (f != nullptr && zu_str_cmpcase(f->name, name) == 0) return f;
    }
    return nullptr;
}
