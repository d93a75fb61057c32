// Makes the bundled demo game's pack:
//   makedemopack <pack> <settings.h> <game folder>
// Compiles the game's start-up script (<game folder>/init.wex and the files
// it includes) with the engine's compiler into "init.wxc", packed and
// scrambled with the loader's key; builds the demo level "demo.wld" with
// the engine's own code (a world of two rooms, a walker model with a small
// skin and two animations, actors, a light, an event box) holding the
// level's program compiled from the classes in LEVELCLASSES, its sound
// "hum.snd" and its dialogue "demo.dlg"; writes the pack "velkoranzu_iphone.dsk" holding the three, and
// a header with the start-up script's checksum. A game folder without the
// level's classes makes a pack of the start-up script alone. A compile error fails the
// build with the compiler's lines.
#include "zu_tool.h"

#include "zu_actor.h"
#include "zu_array.h"
#include "zu_base.h"
#include "zu_dsp.h"
#include "zu_eng3d.h"
#include "zu_eventbox.h"
#include "zu_file.h"
#include "zu_filevirtual.h"
#include "zu_light.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_pathfind.h"
#include "zu_scn3d.h"
#include "zu_settings.h"
#include "zu_sound.h"
#include "zu_str.h"
#include "zu_wex.h"
#include "zu_wextools.h"
#include "zu_winbox.h"
#include "zu_world3d.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The console lines printed since the console was installed, to stderr.
void printconsole(void)
{
    char text[ZU_WINBOX_CONSOLWIDTH + 1];
    for (int i = 0; i < ZU_WINBOX_CONSOLNBLINE; i++) {
        text[0] = 0;
        zu_winbox_getconsolline(i, text, nullptr);
        if (text[0] != 0) fprintf(stderr, "%s\n", text);
    }
}

// The level's script classes, one source each, in the order they load.
const char *const LEVELCLASSES[] = {"base.wex", "walker.wex"};

// The files the pack holds, by the names the game opens.
const char *const LEVELFILE = "demo.wld";
const char *const SOUNDFILE = "hum.snd";
const char *const DIALOGUEFILE = "demo.dlg";

using tcolour = std::array<int, 3>;

// A flat quad of half sizes hu, hv about (x, y, z) in the plane facing the
// axis (0 x, 1 y, 2 z), drawn in mode with a flat colour, both sides.
zu_tobj3d *quad(zu_tscn3d *scene, const char *name, float x, float y, float z, float hu, float hv, int axis, int mode,
                tcolour colour)
{
    zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto &c : corner) {
        float u = c[0] * hu, v = c[1] * hv;
        if (axis == 0)
            zu_obj3d_insertpoint(o, 0, v, u);
        else if (axis == 1)
            zu_obj3d_insertpoint(o, u, 0, v);
        else
            zu_obj3d_insertpoint(o, u, v, 0);
    }
    zu_obj3d_insertface(o, 0, 1, 2);
    tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
    p->point = 3;
    tobj3dface &f = o->face[0];
    f.nbpoint = 4;
    f.flags = zu_obj3dface_flagtwosided;
    f.rendermode[0] = (uint8_t)mode;
    f.color[0][0] = 255;
    for (int k = 0; k < 3; k++)
        f.color[0][k + 1] = (uint8_t)colour[(size_t)k];
    for (int c = 0; c < 4; c++) {
        tobj3dpointface &pf = o->pointface[f.firstpoint + c];
        pf.color[0] = 255;
        for (int k = 0; k < 3; k++)
            pf.color[k + 1] = pf.dynamiccolor[k + 1] = (uint8_t)colour[(size_t)k];
    }
    zu_obj3d_makesphere(o);
    return o;
}

// A closed box of half sizes h about (x, y, z), faces turned outward, in
// a flat colour; hidden, it is a sector's volume.
zu_tobj3d *cube(zu_tscn3d *scene, const char *name, float x, float y, float z, std::array<float, 3> h, tcolour colour,
                bool hidden)
{
    zu_scn3d_insertobj3d(scene, name, x, y, z);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, zu_scn3d_getnbobj3d(scene) - 1);
    for (int k = 0; k < 8; k++)
        zu_obj3d_insertpoint(o, (k & 1) ? h[0] : -h[0], (k & 2) ? h[1] : -h[1], (k & 4) ? h[2] : -h[2]);
    const int faces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    for (int i = 0; i < 6; i++) {
        const int *q = faces[i];
        zu_obj3d_insertface(o, q[0], q[1], q[2]);
        tobj3dpointface *p = zu_array_insertp32(o->nbpointface, o->pointface, o->nbpointface);
        p->point = q[3];
        tobj3dface &face = o->face[o->nbface - 1];
        face.nbpoint = 4;
        face.rendermode[0] = ZU_RENDER_FLAT;
        // Each side a little darker than the last, so that edges show.
        face.color[0][0] = 255;
        for (int k = 0; k < 3; k++)
            face.color[0][k + 1] = (uint8_t)(colour[(size_t)k] * (10 - i) / 10);
        for (int c = 0; c < 4; c++) {
            tobj3dpointface &pf = o->pointface[face.firstpoint + c];
            pf.color[0] = 255;
            for (int k = 0; k < 3; k++)
                pf.color[k + 1] = pf.dynamiccolor[k + 1] = face.color[0][k + 1];
        }
    }
    zu_obj3d_makesphere(o);
    if (hidden) zu_obj3d_hide(o);
    return o;
}

int objectindex(zu_tscn3d *scene, const char *name)
{
    zu_tobj3d *o = zu_scn3d_getnamedobj3d(scene, name);
    return o == nullptr ? -1 : zu_scn3d_getobj3dindex(scene, o);
}

// Two rooms of side 400 along -z, floor at y 100 (the y axis points
// down), joined by a door in the wall at z -200.
constexpr float ROOMHALF = 200.0f;
constexpr float FLOORY = 100.0f;

zu_tworld3d *makeworld(void)
{
    zu_tworld3d *world = zu_world3d_new("brimfold");
    const tcolour floors[2] = {{90, 110, 70}, {70, 90, 120}};
    const tcolour walls[2] = {{150, 120, 90}, {110, 120, 150}};
    for (int k = 0; k < 2; k++) {
        float cz = -400.0f * (float)k;
        std::string name = "sector_" + std::to_string(k);
        zu_tscn3d *scene = zu_scn3d_new();
        zu_scn3d_setname(scene, name.c_str());
        cube(scene, name.c_str(), 0, 0, cz, {ROOMHALF, ROOMHALF, ROOMHALF}, {0, 0, 0}, true);
        quad(scene, "floor", 0, FLOORY, cz, ROOMHALF, ROOMHALF, 1, ZU_RENDER_FLAT, floors[k]);
        quad(scene, "ceiling", 0, -ROOMHALF + 1, cz, ROOMHALF, ROOMHALF, 1, ZU_RENDER_FLAT, {60, 60, 70});
        quad(scene, "wall_left", -ROOMHALF + 1, 0, cz, ROOMHALF, ROOMHALF, 0, ZU_RENDER_FLAT, walls[k]);
        quad(scene, "wall_right", ROOMHALF - 1, 0, cz, ROOMHALF, ROOMHALF, 0, ZU_RENDER_FLAT, walls[k]);
        float back = k == 0 ? cz + ROOMHALF - 1 : cz - ROOMHALF + 1;
        quad(scene, "wall_back", 0, 0, back, ROOMHALF, ROOMHALF, 2, ZU_RENDER_FLAT, walls[1 - k]);
        // Pillars to walk round, a crate of another colour in each room.
        cube(scene, "pillar_a", -110, FLOORY - 60, cz - 90, {20, 60, 20}, {200, 190, 160}, false);
        cube(scene, "pillar_b", 110, FLOORY - 60, cz + 90, {20, 60, 20}, {200, 190, 160}, false);
        cube(scene, "crate", k == 0 ? 60.0f : -60.0f, FLOORY - 15, cz - 40, {15, 15, 15}, {220, 140, 40}, false);
        // The door: a portal in the shared wall, the wall either side of it.
        float door = -ROOMHALF;
        quad(scene, k == 0 ? "portal_0_1" : "portal_1_0", 0, FLOORY - 50, door, 40, 50, 2, ZU_RENDER_NULL,
             {255, 255, 255});
        quad(scene, "wall_door_left", -120, 0, door + (k == 0 ? 1.0f : -1.0f), 80, ROOMHALF, 2, ZU_RENDER_FLAT,
             walls[k]);
        quad(scene, "wall_door_right", 120, 0, door + (k == 0 ? 1.0f : -1.0f), 80, ROOMHALF, 2, ZU_RENDER_FLAT,
             walls[k]);
        for (int i = 0; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_obj3d_makepointer(zu_scn3d_getindexedobj3d(scene, i), scene);
        // The volume is the only root, as in a built world.
        for (int i = 1; i < zu_scn3d_getnbobj3d(scene); i++)
            zu_scn3d_linkobj3d(scene, i, 0);
        zu_scn3d_check(scene);
        zu_world3d_insertsector(world, scene);
    }
    zu_world3d_insertoctree(world);
    for (int k = 0; k < 2; k++) {
        zu_tworld3dsector *s = zu_world3d_getindexedsector(world, k);
        zu_world3d_linksector(s, 1 - k, objectindex(s->scene.get(), k == 0 ? "portal_0_1" : "portal_1_0"));
    }
    return world;
}

// A walker's scene: a body box standing on its origin with a head, the
// pivots moved by nbkey keys of the given bob (up and down) and sway
// (side to side) at 256 counts a key.
zu_tscn3d *walkerscene(int nbkey, float bob, float sway)
{
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, "walker");
    cube(scene, "body", 0, 0, 0, {14, 26, 10}, {60, 120, 200}, false);
    cube(scene, "head", 0, 0, 0, {9, 9, 9}, {230, 200, 170}, false);
    const float body[3] = {0, -26, 0}, head[3] = {0, -62, 0};
    for (int k = 0; k < nbkey; k++) {
        float phase = (float)k / (float)nbkey * 6.2831853f;
        float dy = -bob * (0.5f - 0.5f * __builtin_cosf(2.0f * phase));
        float dx = sway * __builtin_sinf(phase);
        zu_teng3dquatern b = {{body[0] + dx, body[1] + dy, body[2], 0, 0, 0, 1}};
        zu_teng3dquatern h = {{head[0] + dx * 1.5f, head[1] + dy, head[2], 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(scene, 0), k, &b);
        zu_obj3d_insertquaternanim(zu_scn3d_getindexedobj3d(scene, 1), k, &h);
    }
    zu_scn3d_setquaternspeed(scene, 256);
    zu_scn3d_updatenbmaxanim(scene);
    zu_scn3d_check(scene);
    return scene;
}

// A note that loops: a second of a 220 Hz sine.
bool makesound(const char *path)
{
    zu_tsound *sound = zu_sound_create("hum", 22050, 0, 22050);
    if (sound == nullptr) return false;
    zu_sound_generatesinus(sound, 220.0f, 96);
    int saved = zu_sound_save(sound, path);
    zu_sound_free(sound);
    return saved == 0 && zu_file_getsize(path) > 0;
}

// The walkways the sentries route by: down the middle of each room and
// through the door, both ways, as high as an actor's collision test, with
// a branch along the door's wall on the right in each room, so that a
// sentry pressed against the wall there has a node at hand.
zu_tpathfind *makewalkways(void)
{
    zu_tpathfind *graph = zu_pathfind_new();
    zu_pathfind_setname(graph, "walkways");
    struct tnode {
        float x, z;
        int sector;
    };
    const tnode nodes[] = {{0, -60, 0},    {0, -160, 0},  {0, -240, 1},  {0, -400, 1},
                           {120, -460, 1}, {120, -60, 0}, {120, -240, 1}};
    const int nbnode = (int)(sizeof nodes / sizeof nodes[0]);
    for (int i = 0; i < nbnode; i++) {
        zu_pathfind_insertnode(graph);
        int n = zu_pathfind_getnbnode(graph) - 1;
        zu_pathfind_setnodepos(graph, n, nodes[i].x, FLOORY - 80.0f, nodes[i].z);
        // A walker passes a node when its feet, 80 below, come within 40
        // of it across the floor.
        zu_pathfind_setnoderadius(graph, n, 90.0f);
        zu_pathfind_setnodesector(graph, n, nodes[i].sector);
    }
    const int links[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 5}, {2, 6}};
    for (const auto &l : links) {
        zu_pathfind_linknode(graph, l[0], l[1], 30.0f);
        zu_pathfind_linknode(graph, l[1], l[0], 30.0f);
    }
    zu_pathfind_buildway(graph);
    return graph;
}

// The level with its program (bytes of a packed class file, taken) saved
// to path.
bool makelevel(const char *path, uint8_t *program, int programsize)
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "brimfold");
    zu_base_insertworld3d(base, makeworld());
    zu_base_insertmodel(base, "walker");
    zu_tmodel *walker = zu_base_getindexedmodel(base, 0);
    zu_model_insertskin(base, walker, walkerscene(1, 0, 0));
    zu_model_insertanim(walker, walkerscene(8, 2.0f, 0.0f), "stand");
    zu_model_insertanim(walker, walkerscene(8, 8.0f, 3.0f), "walk");
    // The controllers play groups: every other group falls back to these.
    zu_model_insertgroupanim(walker, "wait", 0);
    zu_model_insertgroupanim(walker, "walk", 1);
    zu_model_setcolcylinder(walker, 72.0f, 16.0f);
    // The walker stands on its position: its parts are placed by their
    // keys, so the box of its unplaced parts, which straddles the origin,
    // says nothing about where its feet are.
    zu_model_unsetflagmirrorcolcylinder(walker);
    zu_model_setdynamiclighttype(walker, 1);
    struct tplace {
        const char *name;
        float x, z;
        int heading;
    };
    const tplace places[] = {{"hero", 0, 0, 0}, {"sentry_a", -120, -20, 2048}, {"sentry_b", 120, -520, 6144}};
    for (const tplace &p : places) {
        zu_base_insertactor(base, p.name, 0, p.x, FLOORY, p.z, 0, p.heading, 0);
        zu_tactor *actor = zu_base_getindexedactor(base, zu_base_getnbactor(base) - 1);
        zu_actor_setclassname(actor, "walker");
        zu_actor_enableshadow(actor);
    }
    zu_base_insertlight(base, "lamp");
    zu_tlight *lamp = zu_base_getindexedlight(base, 0);
    zu_light_setfirstpos(lamp, 0, -80, -100);
    zu_light_setradius(lamp, 700.0f);
    zu_light_setworld(lamp);
    zu_light_setactor(lamp);
    zu_light_setshadow(lamp);
    lamp->color[0] = 255;
    lamp->color[1] = 230;
    lamp->color[2] = 190;
    zu_teventbox *door = zu_eventbox_new();
    zu_eventbox_setname(door, "door");
    zu_eventbox_setfirstpos(door, 0, FLOORY - 50, -ROOMHALF);
    // A trigger the hero walks through: it reaches down below the floor,
    // so that feet on the floor are well inside it.
    zu_eventbox_setsize(door, 40, 60, 20);
    zu_eventbox_enable(door);
    zu_base_inserteventbox(base, door);
    zu_base_insertpathfind(base, makewalkways());
    zu_base_setwxz(base, programsize, program);
    int saved = zu_base_save(base, path);
    zu_base_free(base);
    return saved == 0;
}

// The whole of a file as the file layer reads it.
uint8_t *readall(const char *name, int *size)
{
    *size = zu_file_getsize(name);
    if (*size <= 0) return nullptr;
    uint8_t *bytes = static_cast<uint8_t *>(zu_mem_alloc(*size));
    int file = -1;
    zu_file_open(name, &file, 1);
    int n = zu_file_read(file, bytes, *size);
    zu_file_close(file);
    if (n == *size) return bytes;
    zu_mem_dealloc(bytes);
    return nullptr;
}

bool writeall(const char *name, const std::vector<uint8_t> &bytes)
{
    int file = zu_file_safeopen(name);
    if (file < 0) return false;
    int n = zu_file_write(file, bytes.data(), (int)bytes.size());
    return zu_file_safeclose(file, 1) == 0 && n == (int)bytes.size();
}

// The level's dialogue: 16-bit little-endian text after a byte-order mark,
// one line an identifier, its voice, its subtitle and its time in ms.
bool makedialogue(const char *path)
{
    const char *text = "; Brimfold demo dialogue\r\ndoor, hum.snd, \"Mind the door, hero!\", 2500\r\n";
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (const char *c = text; *c != 0; c++) {
        bytes.push_back((uint8_t)*c);
        bytes.push_back(0);
    }
    return writeall(path, bytes);
}

int makedemopack(int argc, char **argv)
{
    if (argc < 4) {
        fputs("usage: makedemopack <pack> <settings.h> <game folder>\n", stderr);
        return 2;
    }
    // The pack records names as given: the sources are read from the game
    // folder and the compiled class is made in a scratch folder, both under
    // relative names, so that every clone builds the same bytes.
    std::string packpath = std::filesystem::absolute(argv[1]).string();
    std::string settings = std::filesystem::absolute(argv[2]).string();
    std::string scratch = packpath + ".XXXXXX";
    if (mkdtemp(scratch.data()) == nullptr) {
        perror(scratch.c_str());
        return 1;
    }
    std::string previous = std::filesystem::current_path().string();
    zu_winbox_install();
    zu_wex_install();
    zu_wextools_install();
    const char *compiled = "init.wxx";
    const char *scrambled = "init.wxc";
    zu_wextools_setflag(0);
    zu_file_setcurrentdirectory(argv[3]);
    zu_wextools_includewex("init.wex");
    zu_file_setcurrentdirectory(scratch.c_str());
    zu_wextools_compilewex(compiled);
    int failed = zu_wextools_getnberrorfound() != 0 || zu_file_getsize(compiled) <= 0;
    // Packed at level 2 and scrambled with the loader's key, same key both ways.
    if (!failed && zu_wextools_packwxc(scrambled, compiled, ZU_WEX_LOADERKEY, 1) != 0) failed = 1;
    zu_file_kill(compiled);
    if (failed) {
        printconsole();
        fprintf(stderr, "makedemopack: %s/init.wex did not compile\n", argv[3]);
        zu_file_kill(scrambled);
        zu_file_setcurrentdirectory(previous.c_str());
        rmdir(scratch.c_str());
        return 1;
    }
    zu_wex_freeall();

    // The level's classes, each compiled from its source, are one class
    // file (WEXX chunks one after another) kept packed in the level.
    // A game folder without them (a start-up script alone) makes a pack of
    // the start-up script alone.
    std::vector<uint8_t> classes;
    bool withlevel = std::filesystem::exists(std::filesystem::path(argv[3]) / LEVELCLASSES[0]);
    for (const char *source : LEVELCLASSES) {
        if (!withlevel) break;
        zu_file_setcurrentdirectory(argv[3]);
        zu_wextools_includewex(source);
        zu_file_setcurrentdirectory(scratch.c_str());
        zu_wextools_compilewex("level.wxx");
        int size = 0;
        uint8_t *bytes = zu_wextools_getnberrorfound() == 0 ? readall("level.wxx", &size) : nullptr;
        zu_file_kill("level.wxx");
        zu_wex_freeall();
        if (bytes == nullptr) {
            printconsole();
            fprintf(stderr, "makedemopack: %s/%s did not compile\n", argv[3], source);
            zu_file_kill(scrambled);
            zu_file_setcurrentdirectory(previous.c_str());
            rmdir(scratch.c_str());
            return 1;
        }
        classes.insert(classes.end(), bytes, bytes + size);
        zu_mem_dealloc(bytes);
    }
    zu_wextools_uninstall();
    zu_winbox_uninstall();

    int size = 0;
    bool made = true;
    if (withlevel) {
        made = writeall("level.wxx", classes) && zu_wextools_packwxz("level.wxz", "level.wxx") == 0;
        uint8_t *program = made ? readall("level.wxz", &size) : nullptr;
        zu_file_kill("level.wxx");
        zu_file_kill("level.wxz");
        made = program != nullptr && makelevel(LEVELFILE, program, size) && makesound(SOUNDFILE) &&
               makedialogue(DIALOGUEFILE);
    }

    int added = -1;
    if (made) {
        zu_filevirtual_createopen(packpath.c_str());
        added = zu_filevirtual_createaddfile(scrambled, "init.wxc");
        if (added >= 0 && withlevel) added = zu_filevirtual_createaddfile(LEVELFILE, LEVELFILE);
        if (added >= 0 && withlevel) added = zu_filevirtual_createaddfile(SOUNDFILE, SOUNDFILE);
        if (added >= 0 && withlevel) added = zu_filevirtual_createaddfile(DIALOGUEFILE, DIALOGUEFILE);
        zu_filevirtual_createclose();
    }
    zu_file_kill(scrambled);
    zu_file_kill(LEVELFILE);
    zu_file_kill(SOUNDFILE);
    zu_file_kill(DIALOGUEFILE);
    zu_file_setcurrentdirectory(previous.c_str());
    rmdir(scratch.c_str());
    if (!made) {
        fprintf(stderr, "makedemopack: the demo level could not be made\n");
        return 1;
    }
    if (added < 0) {
        fprintf(stderr, "makedemopack: %s not written\n", argv[1]);
        return 1;
    }

    // The checksum of the bytes the game reads from the pack.
    zu_filevirtual_install();
    zu_tfilevirtual *pack = zu_filevirtual_insert(packpath.c_str(), 0);
    uint8_t *init = readall("init.wxc", &size);
    zu_filevirtual_delete(pack);
    zu_filevirtual_uninstall();
    if (init == nullptr) {
        fprintf(stderr, "makedemopack: %s holds no init.wxc\n", argv[1]);
        return 1;
    }
    uint32_t crc = zu_dsp_getcrc(init, size);
    zu_mem_dealloc(init);

    FILE *out = fopen(settings.c_str(), "w");
    if (out == nullptr) {
        perror(settings.c_str());
        return 1;
    }
    fprintf(out, "// Made by makedemopack: checksum of init.wxc in the demo pack.\n");
    fprintf(out, "#define BRIMFOLD_DEMOINITCRC 0x%08xu\n", crc);
    return fclose(out) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) { return zu_tool_main(argc, argv, makedemopack); }
