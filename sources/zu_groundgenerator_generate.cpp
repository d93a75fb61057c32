// Velkoran Zu ground generator: the scene made from the pictures, a height
// field of textured tiles with an optional ceiling, or a block world.
#include "zu_groundgenerator.h"

#include "zu_bitmap.h"
#include "zu_obj3d.h"
#include "zu_render.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_winbox.h"

#include <vector>

namespace {

// Builds a new scene from the global pictures: the cost is estimated first, then materials are
// inserted, then faces cell by cell, and a last pass welds and checks the result. Materials come
// before faces because faces name them by index, and the tile order must agree with the block
// order of the geometry loop. In the height field, heightcorners works out all corner heights and
// heightcell turns each cell into triangles; in the block world, worldcell asks open about a cell
// and its four neighbours and emits quads. Both send their faces through the render module's
// immediate polygon.
constexpr int REPORTCOLOR = 0x8000;
constexpr int BLOCK = 16;     // height pixels per tile side
// TILE / BLOCK is 32, the factor by which the ground setter enlarges pictures for a height field;
// the two must change together or tiles are cut from the wrong place.
constexpr int TILE = 512;     // texels per tile side
constexpr int CELL = 256;     // units per height pixel
constexpr int WALL = 384;     // block world's height
constexpr int POLYGON3D = 1;  // the immediate polygon in world units
constexpr int RENDERMAP = 12; // textured
constexpr int OPENSUM = 383;  // block world: brighter cells are open
// What a triangle and a quad cost in the scene before the weld, with
// their corners and points and the arrays' slack.
constexpr int64_t TRIANGLEBYTES = 256;
constexpr int64_t QUADBYTES = 320;

struct tbuild {
    zu_tscn3d *scene;
    int object;
};

// Ranges from 0 for black to 765 for white with 8-bit channels; alpha plays no part.
int sum(zu_tbitmap *picture, int x, int y)
{
    int a = 0, r = 0, g = 0, b = 0;
    zu_bitmap_getpixel(picture, x, y, &a, &r, &g, &b);
    return r + g + b;
}

// One face of the immediate polygon: corners as x, y, z, u, v.
void face(const tbuild &b, int material, int n, const int (*corners)[5])
{
    // The insert call below is not given the corners, so it depends on the polygon filled here; no
    // other drawing may come between. The order of the corners sets which way the face looks.
    zu_render_begin(POLYGON3D);
    for (int i = 0; i < n; i++) {
        zu_render_vertex((float)corners[i][0], (float)corners[i][1], (float)corners[i][2], 0.0f, 0.0f, 0.0f);
        zu_render_mapchannel((float)corners[i][3], (float)corners[i][4]);
    }
    zu_render_abort();
    zu_scn3d_insertobj3dsimpleface(b.scene, b.object, 3, 1, material, 255, 255, 255, 255, RENDERMAP, 0);
}

void progress(zu_twbwindow *w, const char *text, int64_t done, int64_t all)
{
    // Progress counts in 256ths: 3 of 4 gives 192. An empty total gives 0 instead of a division by
    // zero.
    zu_winbox_progress(w, text, 0, all > 0 ? (int)(256 * done / all) : 0);
}

// Tiles of 512 x 512 cut from a ground picture, one per block.
void tiles(zu_tscn3d *scene, zu_twbwindow *w, zu_tbitmap *ground, const char *text, int nx, int ny, int first)
{
    for (int by = 0; by < ny; by++)
        for (int bx = 0; bx < nx; bx++) {
            int n = by * nx + bx;
            progress(w, text, n, (int64_t)nx * ny);
            tstr name = "Groundgenerator_";
            // first only shifts the names, so that ceiling tiles do not share names with ground
            // tiles: with 4 x 4 blocks the ground uses 0 to 15 and the ceiling 16 to 31.
            zu_str_appenddec(name, first + n);
            zu_tbitmap *tile = zu_bitmap_create(name, TILE, TILE, 24);
            zu_bitmap_drawbitmapblock(tile, 0, 0, TILE * bx, TILE * by, TILE, TILE, ground, zu_bitmap_drawflat, 255,
                                      255, 255, 255);
            // Inserted in the order of n, which is why a block's material is later found as base +
            // n.
            zu_scn3d_insertmaterial3d(scene, tile, 1);
        }
}

// Height field corners: ground g and ceiling k where they meet.
struct tfield {
    int w = 0, h = 0; // corners across and down
    // g and k keep the heights as read, for the test of closed triangles; gv and kv are the ones
    // drawn.
    std::vector<int> g, k, gv, kv;
    bool ceiling = false;
    int at(int i, int j) const { return j * w + i; }
};

void heightcorners(tfield &f, int nx, int ny)
{
    const tgroundgenerator &s = ptr_tgroundgenerator;
    // One corner more than cells: 4 blocks make 64 cells and 65 corners across.
    f.w = nx * BLOCK + 1;
    f.h = ny * BLOCK + 1;
    f.ceiling = s.bitmapheightceiling != nullptr;
    size_t n = (size_t)f.w * f.h;
    f.g.assign(n, 0);
    f.k.assign(n, 0);
    for (int j = 0; j < f.h; j++)
        for (int i = 0; i < f.w; i++) {
            int a = f.at(i, j);
            // Up is negative y. White ground rises to -3060; a black ceiling lies at -4000 and a
            // white one hangs down to -940.
            f.g[a] = -4 * sum(s.bitmapheight, i, j);
            if (f.ceiling) f.k[a] = 4 * sum(s.bitmapheightceiling, i, j) - 4000;
        }
    f.gv = f.g;
    f.kv = f.k;
    if (!f.ceiling) return;
    for (size_t a = 0; a < n; a++)
        if (f.g[a] < f.k[a]) {
            // Where the ground has passed the ceiling both are drawn at the midpoint: -3000 and
            // -1000 meet at -2000. Both heights are multiples of 4, so the sum is even and the
            // division and the shift agree; with odd sums, negative values would round apart and
            // open a gap.
            f.gv[a] = (f.g[a] + f.k[a]) / 2;
            f.kv[a] = (f.g[a] + f.k[a]) >> 1;
        }
}

void heightcell(const tbuild &b, const tfield &f, int x, int y, int dx, int dy, int groundmaterial, int ceilingmaterial)
{
    int x0 = CELL * x, x1 = x0 + CELL, z0 = CELL * y, z1 = z0 + CELL;
    // The 16 cells of a block span 0 to 255 of the tile. dx = 7 runs from 111 to 127, and the next
    // cell starts at that same 127, so the texture has no seam.
    int ua = 255 * dx / 16, ub = 255 * (dx + 1) / 16, va = 255 * dy / 16, vb = 255 * (dy + 1) / 16;
    int c00 = f.at(x, y), c10 = f.at(x + 1, y), c11 = f.at(x + 1, y + 1), c01 = f.at(x, y + 1);
    // A triangle all of whose corners have the ground at or above the
    // ceiling is closed.
    auto closed = [&f](int p, int q, int r) {
        // Reads the heights as they were before the midpoint step. One corner with room is enough
        // to keep a triangle, and without a ceiling none is closed.
        return f.ceiling && f.g[p] <= f.k[p] && f.g[q] <= f.k[q] && f.g[r] <= f.k[r];
    };
    if (!closed(c00, c10, c11)) {
        const int ground[3][5] = {
            {x0, f.gv[c00], z0, ua, va}, {x1, f.gv[c10], z0, ub, va}, {x1, f.gv[c11], z1, ub, vb}};
        face(b, groundmaterial, 3, ground);
        if (f.ceiling) {
            // The ground's corners in reverse order, so that the ceiling looks down into the room.
            const int ceiling[3][5] = {
                {x1, f.kv[c11], z1, ub, vb}, {x1, f.kv[c10], z0, ub, va}, {x0, f.kv[c00], z0, ua, va}};
            face(b, ceilingmaterial, 3, ceiling);
        }
    }
    if (!closed(c00, c11, c01)) {
        const int ground[3][5] = {
            {x0, f.gv[c00], z0, ua, va}, {x1, f.gv[c11], z1, ub, vb}, {x0, f.gv[c01], z1, ua, vb}};
        face(b, groundmaterial, 3, ground);
        if (f.ceiling) {
            const int ceiling[3][5] = {
                {x0, f.kv[c01], z1, ua, vb}, {x1, f.kv[c11], z1, ub, vb}, {x0, f.kv[c00], z0, ua, va}};
            face(b, ceilingmaterial, 3, ceiling);
        }
    }
}

bool open(int x, int y)
{
    zu_tbitmap *height = ptr_tgroundgenerator.bitmapheight;
    // Outside the picture counts as closed, so open cells on the border get walls and the world
    // has no open edge.
    if (x < 0 || y < 0 || x >= height->sizex || y >= height->sizey) return false;
    // Grey 128 sums to 384 and is open; grey 127 sums to 381 and is solid.
    return sum(height, x, y) > OPENSUM;
}

void worldcell(const tbuild &b, int x, int y)
{
    if (!open(x, y)) return;
    // Picture rows run toward negative z here, unlike in the height field: cell (2, 3) covers x
    // 512 to 768 and z -768 to -1024.
    int x0 = CELL * x, x1 = x0 + CELL, zn = -CELL * y, zf = -CELL * (y + 1), t = -WALL;
    const int floor[4][5] = {{x0, 0, zn, 0, 0}, {x0, 0, zf, 0, 256}, {x1, 0, zf, 256, 256}, {x1, 0, zn, 256, 0}};
    face(b, 0, 4, floor);
    const int ceiling[4][5] = {{x0, t, zn, 0, 0}, {x1, t, zn, 256, 0}, {x1, t, zf, 256, 256}, {x0, t, zf, 0, 256}};
    face(b, 0, 4, ceiling);
    // Walls stand only against closed neighbours, as one between two open cells would block the
    // way. Map coordinates 256 by 384 equal the wall's size in units, so the texture is not
    // stretched.
    if (!open(x - 1, y)) {
        const int wall[4][5] = {{x0, 0, zn, 0, 0}, {x0, t, zn, 0, 384}, {x0, t, zf, 256, 384}, {x0, 0, zf, 256, 0}};
        face(b, 1, 4, wall);
    }
    if (!open(x + 1, y)) {
        const int wall[4][5] = {{x1, 0, zn, 0, 0}, {x1, 0, zf, 256, 0}, {x1, t, zf, 256, 384}, {x1, t, zn, 0, 384}};
        face(b, 1, 4, wall);
    }
    if (!open(x, y + 1)) {
        const int wall[4][5] = {{x0, 0, zf, 0, 0}, {x0, t, zf, 0, 384}, {x1, t, zf, 256, 384}, {x1, 0, zf, 256, 0}};
        face(b, 1, 4, wall);
    }
    if (!open(x, y - 1)) {
        const int wall[4][5] = {{x0, 0, zn, 0, 0}, {x1, 0, zn, 256, 0}, {x1, t, zn, 256, 384}, {x0, t, zn, 0, 384}};
        face(b, 1, 4, wall);
    }
}

// Counts 4 bytes a pixel whatever the picture's depth.
int64_t picturebytes(const zu_tbitmap *p) { return p == nullptr ? 0 : (int64_t)p->sizex * p->sizey * 4; }

// What a generation would allocate: its textures and its faces.
int64_t cost(int nx, int ny)
{
    const tgroundgenerator &s = ptr_tgroundgenerator;
    int64_t cells = (int64_t)nx * ny * BLOCK * BLOCK;
    if (s.flag & ZU_GROUNDGENERATOR_WORLD) {
        // The quads of the open cells: floor, ceiling and a wall toward
        // each closed neighbour.
        int64_t quads = 0;
        for (int y = 0; y < ny * BLOCK; y++)
            for (int x = 0; x < nx * BLOCK; x++)
                if (open(x, y))
                    quads += 6 - open(x - 1, y) - open(x + 1, y) - open(x, y - 1) - open(x, y + 1);
        return picturebytes(s.bitmapground) + picturebytes(s.bitmapgroundceiling) + quads * QUADBYTES;
    }
    int kinds = (s.bitmapground != nullptr) + (s.bitmapgroundceiling != nullptr);
    int surfaces = s.bitmapheightceiling != nullptr ? 2 : 1;
    // For 256 x 256 height pixels, one ground picture and no ceiling: 256 tiles take 192 MiB and
    // 131072 triangles 32 MiB, 224 MiB together.
    return (int64_t)kinds * nx * ny * TILE * TILE * 3 + cells * 2 * surfaces * TRIANGLEBYTES;
}

} // namespace

zu_tscn3d *zu_groundgenerator_generatescn3d(void)
{
    const tgroundgenerator &s = ptr_tgroundgenerator;
    if (s.bitmapheight == nullptr) {
        zu_groundgenerator_free();
        return nullptr;
    }
    bool world = (s.flag & ZU_GROUNDGENERATOR_WORLD) != 0;
    // Only whole blocks are built: a side of 40 would give 2 blocks and leave 8 pixels out. The
    // height setter's powers of two from 16 divide evenly.
    int nx = s.bitmapheight->sizex / BLOCK, ny = s.bitmapheight->sizey / BLOCK;
    int64_t need = cost(nx, ny);
    // Tested before anything is allocated. Unlike the return above, this one leaves the pictures
    // in place, so the user can change them and try again.
    if (need >= ZU_GROUNDGENERATOR_BUDGET) {
        tstr line = "zu_groundgenerator_generatescn3d() error: ";
        zu_str_appenddec(line, (int)(need >> 20));
        zu_str_append(line, " MiB needed, over the budget of ");
        zu_str_appenddec(line, (int)(ZU_GROUNDGENERATOR_BUDGET >> 20));
        zu_str_append(line, " MiB: nothing generated!");
        zu_winbox_printcolorconsol(line, REPORTCOLOR);
        return nullptr;
    }

    zu_winbox_printconsol("Ground generator starting...");
    zu_twbwindow *w = zu_winbox_installprogress(-1, -1);
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "Groundgenerator");

    zu_winbox_printconsol("Generating textures...");
    int groundbase = -1, ceilingbase = -1;
    if (world) {
        // Copies go in, so the scene does not depend on the state's pictures. The order fixes the
        // numbers worldcell uses: with both present, 0 covers floors and ceilings and 1 the walls.
        if (s.bitmapground != nullptr) zu_scn3d_insertmaterial3d(scene, zu_bitmap_copy(s.bitmapground), 1);
        if (s.bitmapgroundceiling != nullptr)
            zu_scn3d_insertmaterial3d(scene, zu_bitmap_copy(s.bitmapgroundceiling), 1);
    } else {
        if (s.bitmapground != nullptr) {
            tiles(scene, w, s.bitmapground, "Generating ground textures...", nx, ny, 0);
            groundbase = 0;
        }
        if (s.bitmapgroundceiling != nullptr) {
            // Taken before the tiles go in, so it is the index of the first ceiling tile: nx * ny
            // after ground tiles, 0 without them.
            ceilingbase = zu_scn3d_getnbmaterial3d(scene);
            tiles(scene, w, s.bitmapgroundceiling, "Generating ceiling textures...", nx, ny, nx * ny);
        }
    }
    // A surface without tiles of its own shows the other surface's tile of
    // its block; with none at all the check gives the "Nullpicture".
    if (groundbase < 0) groundbase = ceilingbase < 0 ? 0 : ceilingbase;
    if (ceilingbase < 0) ceilingbase = groundbase;

    zu_winbox_printconsol("Generating ground...");
    tbuild b = {scene, zu_scn3d_insertobj3d(scene, "Groundgenerator", 0.0f, 0.0f, 0.0f)};
    zu_tobj3d *object = zu_scn3d_getindexedobj3d(scene, b.object);
    zu_obj3d_setsmoothlight(object);
    zu_obj3d_setcollisionid(object, 1);

    tfield f;
    // In a block world f stays empty, and heightcell, its only reader, is not called.
    if (!world) heightcorners(f, nx, ny);
    for (int by = 0; by < ny; by++) {
        progress(w, "Generating geometry...", by, ny);
        for (int bx = 0; bx < nx; bx++) {
            // The same row-by-row numbering as in tiles; changing one without the other would put
            // tiles on the wrong blocks.
            int n = by * nx + bx;
            int ground = groundbase + n, ceiling = ceilingbase + n;
            for (int dy = 0; dy < BLOCK; dy++)
                for (int dx = 0; dx < BLOCK; dx++) {
                    int x = BLOCK * bx + dx, y = BLOCK * by + dy;
                    if (world)
                        worldcell(b, x, y);
                    else
                        heightcell(b, f, x, y, dx, dy, ground, ceiling);
                }
        }
    }

    for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        for (int k = 0; k < zu_obj3d_getnbface(o); k++)
            zu_obj3d_setfaceflag(o, k, 0);
    }
    zu_scn3d_weld(scene);
    zu_scn3d_purgematerial3d(scene);
    // Comes last, so that it sees the final faces and materials.
    zu_scn3d_check(scene);
    zu_winbox_uninstallprogress(w);
    return scene;
}
