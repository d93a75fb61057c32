// Velkoran Zu general byte compressor: methods 0 to 5 (copy, run-length,
// run-length then Huffman, LZ, Huffman, LZ then Huffman). The streams are
// stored formats: the layouts, the Huffman tree rule and the packers'
// choices are fixed. No stream carries its unpacked size; the caller
// stores it beside the method and the packed size.
//
// Every unpacker is bounded: it reads at most the packed size it is given
// and writes at most the unpacked size. A damaged stream stops the
// unpacker, which returns -1; what it wrote up to there stays, and the
// cursors rest past what was read and written.
#pragma once

#include "zu_types.h"

struct zu_twex;

enum {
    zu_crunch_typestore = 0,
    zu_crunch_typerle = 1,
    zu_crunch_typerlehuffman = 2,
    zu_crunch_typelzss = 3,
    zu_crunch_typehuffman = 4,
    zu_crunch_typelzsshuffman = 5,
    zu_crunch_typezutclzsshuffman = 6,
    zu_crunch_typedcthuffman = 7,
    zu_crunch_typevqlzsshuffman = 8,
    zu_crunch_typevideo = 9,
    zu_crunch_typevideolzss = 10,
};

// Huffman tree node: 256 leaves (value = symbol) and 255 inner nodes
// (value -1). code holds the first 32 bits of the leaf's code, root bit in
// bit 0.
struct tcrunchnode {
    int32_t value;
    int32_t weight;
    int32_t codelength;
    int32_t code;
    tcrunchnode *child0;
    tcrunchnode *child1;
    tcrunchnode *parent;
    tcrunchnode *previous;
    tcrunchnode *next;
};

// Cells for the 255 inner nodes of one tree.
struct tcrunchcells {
    int32_t nbused;
    tcrunchnode cell[255];
};

#define ZU_CRUNCH_TABLEBITS 11

// Huffman unpacking state, reusable for any number of unpackings: the
// inner-node cells, the leaves and the decoding tables of the last tree.
struct tcrunchhuffman {
    tcrunchcells cells;
    tcrunchnode leaf[256];
    int16_t child[511][2];                    // node index: leaves 0..255, inner 256..510
    uint32_t table[1 << ZU_CRUNCH_TABLEBITS]; // first code bits -> symbol or inner node
};

int zu_crunch_ginstall(zu_twex *wexclass);

// Destination size every packer is given, and the size of the packers'
// own intermediate buffers.
int zu_crunch_getsize(int size);
// Between a hold and its release (holds nest), LZ packing keeps its two
// 256 KiB index tables instead of allocating them for every pack: for
// savers that pack many short names.
void zu_crunch_holdtables(void);
void zu_crunch_releasetables(void);

// Packs size bytes of buffersrc (after startsrc bytes of history, methods 3
// and 5 only) into bufferdst (at least zu_crunch_getsize(size) bytes); size
// becomes the packed size. buffercmp is not read by methods 0 to 5. A
// method outside 0 to 5 writes nothing and leaves size unchanged.
void zu_crunch_pack(const uint8_t *buffersrc, const uint8_t *buffercmp, uint8_t *bufferdst, int startsrc, int *size,
                    int numcrunch);

// Unpacks size bytes from the packedsize bytes at *buffersrc to *bufferdst
// and advances both cursors. 0 on success; -1 for a damaged stream or a
// method outside 0 to 5 (which touches nothing). size 0 or less does
// nothing and succeeds.
int zu_crunch_unpack(uint8_t **buffersrc, uint8_t **bufferdst, int size, int numcrunch, int packedsize);

void zu_crunch_pack1(const uint8_t *source, uint8_t *destination, int *size);
void zu_crunch_pack2(const uint8_t *source, uint8_t *destination, int *size);
void zu_crunch_pack3(const uint8_t *source, uint8_t *destination, int startsrc, int *size);
void zu_crunch_pack4(const uint8_t *source, uint8_t *destination, int *size);
void zu_crunch_pack5(const uint8_t *source, uint8_t *destination, int startsrc, int *size);

// history: bytes in front of the destination cursor that LZ matches may
// reach back into (the packer's startsrc); 0 everywhere in the engine.
int zu_crunch_unpack1(uint8_t **source, uint8_t **destination, int size, int packedsize);
int zu_crunch_unpack2(uint8_t **source, uint8_t **destination, int size, int packedsize);
int zu_crunch_unpack3(uint8_t **source, uint8_t **destination, int size, int packedsize, int history);
int zu_crunch_unpack4(uint8_t **source, uint8_t **destination, int size, int packedsize);
int zu_crunch_unpack5(uint8_t **source, uint8_t **destination, int size, int packedsize, int history);

tcrunchhuffman *zu_crunch_startunpackhuffman(void);
void zu_crunch_endunpackhuffman(tcrunchhuffman *state);

// The same unpackings with a caller's state; method 2 also takes a work
// buffer of at least zu_crunch_getsize(size) bytes.
int zu_crunch_fastunpack4(tcrunchhuffman *state, uint8_t **source, uint8_t **destination, int count, int packedsize);
int zu_crunch_fastunpack5(tcrunchhuffman *state, uint8_t **source, uint8_t **destination, int size, int packedsize,
                          int history);
int zu_crunch_fastunpack2(tcrunchhuffman *state, uint8_t *work, uint8_t **source, uint8_t **destination, int size,
                          int packedsize);

// Builds the tree from the working list of 256 leaves (in symbol order,
// linked through previous and next) and leaves the root in *list.
void zu_crunch_pack4_buildtree(tcrunchnode **list, tcrunchcells *cells);

// ---------------------------------------------------------------------------
// Frame methods 6 to 10: width x height RGB565 pixels, two bytes each,
// little-endian, rows top to bottom without gaps.

struct zu_tbitmap;

// Methods 6 to 8: the frame crunched as a 16-bit picture at picture levels
// 6 to 8. 0 on success; -1 with size 0 (packers) or untouched cursors
// (unpackers) when the picture module cannot crunch at that level. A size
// below 1 does nothing and succeeds.
int zu_crunch_pack6(const uint8_t *source, uint8_t *destination, int width, int height, int *size);
int zu_crunch_pack7(const uint8_t *source, uint8_t *destination, int width, int height, int *size);
int zu_crunch_pack8(const uint8_t *source, uint8_t *destination, int width, int height, int *size);
int zu_crunch_unpack6(uint8_t **source, uint8_t **destination, int width, int height, int packedsize);
int zu_crunch_unpack7(uint8_t **source, uint8_t **destination, int width, int height, int packedsize);
int zu_crunch_unpack8(uint8_t **source, uint8_t **destination, int width, int height, int packedsize);

// Method 9: 8x8 blocks coded against the previous frame or by colour
// models, accepted within tolerances that grow with quantization (0: no
// visible difference). size is in-out: at least 1 in, else nothing
// happens; the stream length out. destination takes at least
// zu_crunch_getsize(width * height * 2) bytes. A null previous frame
// allows no copies.
void zu_crunch_pack9(const uint8_t *source, const uint8_t *previous, uint8_t *destination, int width, int height,
                     int *size, int quantization);

// Decodes packedsize bytes at *source into the frame at *destination
// (size bytes, at least width * height * 2), taking copies from previous.
// The unpacker reads no further than packedsize and writes only the
// frame's whole blocks; copies from outside the previous frame, and a
// stream that ends early, are damage. 0 on success, -1 for damage (the
// block being decoded is not written) or for a frame the destination
// cannot hold (nothing is touched). The source cursor rests past what was
// read, the destination cursor moves by the frame. size below 1 does
// nothing and succeeds.
int zu_crunch_unpack9(uint8_t **source, const uint8_t *previous, uint8_t **destination, int width, int height, int size,
                      int packedsize);

// Method 10: int32 length L of the method-9 stream, then that stream
// packed with method 3.
void zu_crunch_pack10(const uint8_t *source, const uint8_t *previous, uint8_t *destination, int width, int height,
                      int *size, int quantization);
int zu_crunch_unpack10(uint8_t **source, const uint8_t *previous, uint8_t **destination, int width, int height,
                       int size, int packedsize);
// The same with a caller's work buffer of zu_crunch_getsize(width * height
// * 2) bytes; L beyond that is damage.
int zu_crunch_fastunpack10(uint8_t *work, uint8_t **source, const uint8_t *previous, uint8_t **destination, int width,
                           int height, int size, int packedsize);

// The packer's error test of two 8x8 pictures (coordinates clamped to each
// picture's edge): 2147483647 when rejected at threshold, else 0 or more,
// smaller for a closer match.
int zu_crunch_packgetblock9error(zu_tbitmap *block, zu_tbitmap *candidate, int threshold);
