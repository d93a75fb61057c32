// Velkoran Zu scene exchange: the Wavefront OBJ reader and writer.
//
// The reader splits lines at blanks itself: OBJ names may hold commas,
// quotes and semicolons, which mean nothing there, and a polygon line may
// be longer than any fixed line buffer. Every polygon becomes a fan of
// triangles on its first corner.
#include "zu_converter3d.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zu_file.h"
#include "zu_filememory.h"
#include "zu_importer3d.h"
#include "zu_material3d.h"
#include "zu_bitmap.h"
#include "zu_mem.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_str.h"
#include "zu_velkoran.h"
#include "zu_winbox.h"

namespace {

// ---- Reader ----

struct tobjface {
    int position[3]; // -1 while the list was empty at the face's line
    int texture[3];
    int material;
};

struct tobjgroup {
    std::string name;
    std::vector<tobjface> face;
};

struct tobjwork {
    std::vector<float> position; // x, y, z
    std::vector<float> texture;  // u, v
    std::vector<std::string> material{"genericmaterial"};
    std::vector<tobjgroup> group{{"generic", {}}};
    std::vector<int> cornerposition, cornertexture; // of the line being read
    // Faces that name no position at all: every index 0 or counted back
    // while the list was still empty. Counted, never kept.
    int64_t nameless = 0;
};

// A blank: NUL is not one, so a UTF-16 file reads as unknown words.
struct tblanks {
    bool is[256] = {};
    constexpr tblanks()
    {
        for (unsigned char c : {' ', '\t', '\r', '\v', '\f'})
            is[c] = true;
    }
};
constexpr tblanks blanks;
inline bool isblank(uint8_t c) { return blanks.is[c]; }

struct ttoken {
    const char *text;
    int size;
};

// The words of one line, up to a word starting with "#".
struct tline {
    const char *p;
    const char *end;

    bool next(ttoken &t)
    {
        while (p < end && isblank((uint8_t)*p))
            p++;
        if (p >= end || *p == '#') return false;
        t.text = p;
        while (p < end && !isblank((uint8_t)*p))
            p++;
        t.size = (int)(p - t.text);
        return true;
    }
    // Skips blanks: false at the line's end or at a word starting with "#".
    bool word()
    {
        while (p < end && isblank((uint8_t)*p))
            p++;
        return p < end && *p != '#';
    }
    bool endsword(const char *q) const { return q == end || isblank((uint8_t)*q); }
    // The word from p; p goes past it.
    ttoken rest()
    {
        ttoken t{p, 0};
        while (p < end && !isblank((uint8_t)*p))
            p++;
        t.size = (int)(p - t.text);
        return t;
    }
};

bool iskeyword(const ttoken &t, const char *keyword)
{
    int n = (int)strlen(keyword);
    if (t.size != n) return false;
    for (int i = 0; i < n; i++)
        if ((t.text[i] | 0x20) != keyword[i]) return false;
    return true;
}

// The next word as a float. A plain decimal is read where it lies, without
// finding the word's end first.
float readfloat(tline &l)
{
    if (!l.word()) return 0.0f;
    float v = 0.0f;
    const char *q = zu_converter3d_plaindecimal(l.p, l.end, &v);
    if (q != nullptr && l.endsword(q)) {
        l.p = q;
        return v;
    }
    ttoken t = l.rest();
    return zu_converter3d_wordtofloat(t.text, t.size);
}

inline bool isdecimal(char c) { return (unsigned)(c - '0') < 10u; }

// -? and one to nine digits from q, ending at "/", a blank or the line's
// end; false for any other form, which the plain reading takes.
inline bool plainindex(const tline &l, const char *&q, int *value)
{
    const char *e = l.end;
    bool negative = q < e && *q == '-';
    const char *digits = negative ? q + 1 : q, *r = digits;
    int v = 0;
    for (; r < e && isdecimal(*r); r++)
        v = v * 10 + (*r - '0');
    if (r == digits || r - digits > 9 || !(l.endsword(r) || *r == '/')) return false;
    q = r;
    *value = negative ? -v : v;
    return true;
}

// An OBJ index made 0-based against the list's length at its line: from
// 1 up, or from the end when negative; then kept inside the list. -1 for
// an empty list.
int objindex(int n, int count)
{
    if (count <= 0) return -1;
    int i = n > 0 ? n - 1 : n < 0 ? (n < -count ? -1 : count + n) : 0;
    return i < 0 ? 0 : i >= count ? count - 1 : i;
}

// A name word, at most a text's length.
std::string nameof(const ttoken &t) { return std::string(t.text, (size_t)(t.size > ZU_STRSIZE - 1 ? ZU_STRSIZE - 1 : t.size)); }

void readface(tobjwork &w, tline &l)
{
    w.cornerposition.clear();
    w.cornertexture.clear();
    int nbposition = (int)(w.position.size() / 3), nbtexture = (int)(w.texture.size() / 2);
    // Before any position a corner still names one ahead (a positive
    // index); 0 or a negative index names none.
    bool named = nbposition > 0;
    while (l.word()) {
        // v, v/t, v//n or v/t/n: the normal is not read. The usual forms
        // v and v/t are read where they lie.
        int p = 0, tex = 0;
        const char *q = l.p;
        if (plainindex(l, q, &p) && (l.endsword(q) || (++q, plainindex(l, q, &tex)))) {
            l.p = q;
            l.rest();
        } else {
            ttoken t = l.rest();
            int slash = 0;
            while (slash < t.size && t.text[slash] != '/')
                slash++;
            p = zu_converter3d_wordtoint(t.text, slash);
            tex = 0;
            if (slash < t.size) {
                int from = slash + 1, to = from;
                while (to < t.size && t.text[to] != '/')
                    to++;
                tex = zu_converter3d_wordtoint(t.text + from, to - from);
            }
        }
        if (p > 0) named = true;
        w.cornerposition.push_back(objindex(p, nbposition));
        w.cornertexture.push_back(tex == 0 ? (nbtexture > 0 ? 0 : -1) : objindex(tex, nbtexture));
    }
    int n = (int)w.cornerposition.size();
    // Checked before anything is kept: a file of such lines alone must
    // not fill the memory with faces that are nowhere.
    if (!named) {
        if (n > 2) w.nameless += n - 2;
        return;
    }
    std::vector<tobjface> &faces = w.group.back().face;
    for (int k = 0; k + 2 < n; k++) {
        const int corner[3] = {0, k + 1, k + 2};
        tobjface f{};
        for (int c = 0; c < 3; c++) {
            f.position[c] = w.cornerposition[(size_t)corner[c]];
            f.texture[c] = w.cornertexture[(size_t)corner[c]];
        }
        f.material = (int)w.material.size() - 1;
        faces.push_back(f);
    }
}

void readline(tobjwork &w, tline &l)
{
    ttoken k{};
    if (!l.next(k)) return;
    if (iskeyword(k, "v")) {
        for (int i = 0; i < 3; i++)
            w.position.push_back(readfloat(l));
    } else if (iskeyword(k, "vt")) {
        for (int i = 0; i < 2; i++)
            w.texture.push_back(readfloat(l));
    } else if (iskeyword(k, "f")) {
        readface(w, l);
    } else if (iskeyword(k, "g")) {
        ttoken name{};
        w.group.push_back({l.next(name) ? nameof(name) : std::string(), {}});
    } else if (iskeyword(k, "usemtl")) {
        ttoken name{};
        w.material.push_back(l.next(name) ? nameof(name) : std::string());
    }
}

void readall(tobjwork &w, const char *data, int size)
{
    const char *end = data + size;
    for (const char *p = data; p < end;) {
        const char *stop = static_cast<const char *>(memchr(p, '\n', (size_t)(end - p)));
        if (stop == nullptr) stop = end;
        tline l{p, stop};
        readline(w, l);
        p = stop + 1;
    }
}

// Face i of a group as the importer takes it: corners on the engine's
// axes, texture coordinates in its units, the material's name.
struct tfacesource {
    const tobjwork *w;
    const tobjgroup *g;
};

void facesource(void *user, int i, float *corner, float *uv, const char **material)
{
    const tfacesource *s = static_cast<const tfacesource *>(user);
    const tobjface &f = s->g->face[(size_t)i];
    for (int c = 0; c < 3; c++) {
        float u = 0, v = 0;
        if (f.position[c] >= 0) {
            const float *p = &s->w->position[(size_t)f.position[c] * 3];
            corner[3 * c] = p[0];
            corner[3 * c + 1] = -p[2];
            corner[3 * c + 2] = p[1];
        }
        if (f.texture[c] >= 0) {
            const float *t = &s->w->texture[(size_t)f.texture[c] * 2];
            u = t[0];
            v = t[1];
        }
        uv[2 * c] = u * 256.0f;
        uv[2 * c + 1] = (1.0f - v) * 256.0f;
    }
    *material = s->w->material[(size_t)f.material].c_str();
}

zu_timporter3d *makerecord(tobjwork &w, const char *filename)
{
    tstr sidecar;
    zu_str_copy(sidecar, filename);
    zu_timporter3d *im = nullptr;
    if (zu_str_getsize(sidecar) < ZU_STRSIZE - 5) {
        zu_str_append(sidecar, ".tlx");
        im = zu_converter3d_preimporttlx(sidecar);
    }
    if (im == nullptr) {
        im = zu_importer3d_new();
        zu_importer3d_confinetargets(im, filename);
        tstr bare;
        zu_str_getfilename(bare, filename);
        zu_importer3d_scenesetname(im, bare, filename);
        for (const std::string &m : w.material)
            zu_importer3d_materialinsert(im, m.c_str());
    }
    for (const tobjgroup &g : w.group) {
        if (g.face.empty()) continue;
        zu_importer3d_objinsert(im, g.name.c_str(), 0, 0, 0);
        char render[] = "gm";
        tfacesource from{&w, &g};
        zu_importer3d_faceinsertmany(im, g.face.size() < (size_t)INT32_MAX / 3 ? (int)g.face.size() : INT32_MAX / 3,
                                     facesource, &from, render);
    }
    return im;
}

// ---- Writer ----

struct tobjwriter {
    std::string out;

    void real(float v)
    {
        char text[64];
        zu_converter3d_floattoword(text, v);
        out += text;
    }
    void integer(int v)
    {
        char text[16];
        zu_str_inttodec(text, v);
        out += text;
    }
};

const char *picturename(zu_tscn3d *scene, int material)
{
    const char *name = zu_bitmap_getname(zu_material3d_getbitmap(zu_scn3d_getindexedmaterial3d(scene, material)));
    return name == nullptr ? "" : name;
}

} // namespace

zu_timporter3d *zu_converter3d_preimportobj(const char *filename)
{
    if (filename == nullptr) return nullptr;
    int size = zu_file_getsize(filename);
    if (size <= 0) return nullptr;
    tobjwork w;
    // A memory file is read where it lies: the reading calls nothing that
    // could change it.
    void *buffer = nullptr;
    int bytes = 0;
    zu_filememory_getbuffer(filename, &buffer, &bytes);
    if (buffer != nullptr && bytes == size) {
        readall(w, static_cast<const char *>(buffer), size);
    } else {
        uint8_t *data = zu_file_readwhole(filename, &size);
        if (data == nullptr) return nullptr;
        readall(w, reinterpret_cast<const char *>(data), size);
        zu_mem_dealloc(data);
    }
    if (w.nameless > 0) {
        bool any = false;
        for (const tobjgroup &g : w.group)
            any = any || !g.face.empty();
        tstr line;
        snprintf(line, sizeof line, "%.300s: %lld faces name no position (index 0, or counted back from an empty list)%s",
                 filename, (long long)w.nameless, any ? " and were left out" : "; no face to import");
        zu_winbox_printerror(line, 0xF800);
        if (!any) return nullptr;
    }
    return makerecord(w, filename);
}

zu_tscn3d *zu_converter3d_importobj(const char *filename)
{
    return zu_converter3d_importwith(zu_converter3d_preimportobj, filename);
}

int zu_converter3d_exportobj(zu_tscn3d *scene, const char *filename)
{
    if (scene == nullptr || filename == nullptr) return 0;
    tobjwriter w;
    w.out += "#File generated by Velkoran Zu\n";
    w.out += "#Positions and texture coordinates of an engine scene, polygons as triangles\n";
    w.out += '#';
    const char *name = zu_velkoran_getname();
    w.out += name == nullptr ? "" : name;
    w.out += "\n\n";
    for (int m = 0, n = zu_scn3d_getnbmaterial3d(scene); m < n; m++) {
        w.out += "mtllib ";
        w.out += picturename(scene, m);
        w.out += ".mlt\n";
    }
    int nbobj = zu_scn3d_getnbobj3d(scene);
    for (int i = 0; i < nbobj; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        w.out += '\n';
        float px = 0, py = 0, pz = 0;
        zu_obj3d_getpos(o, &px, &py, &pz);
        for (int p = 0, n = zu_obj3d_getnbpoint(o); p < n; p++) {
            float x = 0, y = 0, z = 0;
            zu_obj3d_getpointsrc3d(o, p, &x, &y, &z);
            w.out += "v ";
            w.real(x + px);
            w.out += ' ';
            w.real(z + pz);
            w.out += ' ';
            w.real(-(y + py));
            w.out += '\n';
        }
    }
    for (int i = 0; i < nbobj; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        w.out += '\n';
        for (int f = 0, n = zu_obj3d_getnbface(o); f < n; f++) {
            for (int p = 0, np = zu_obj3d_getnbpointface(o, f); p < np; p++) {
                float u = 0, v = 0;
                zu_obj3d_getpointfacecoordmap(o, f, 0, p, &u, &v);
                w.out += "vt ";
                w.real(u / 256.0f);
                w.out += ' ';
                w.real(1.0f - v / 256.0f);
                w.out += '\n';
            }
        }
    }
    int lastmaterial = -1, pointsbefore = 0, facepointsbefore = 0;
    for (int i = 0; i < nbobj; i++) {
        zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, i);
        w.out += "\ng ";
        w.out += zu_obj3d_getname(o);
        w.out += '\n';
        for (int f = 0, n = zu_obj3d_getnbface(o); f < n; f++) {
            int material = zu_obj3d_getfacematerial(o, f, 0);
            if (material != lastmaterial) {
                w.out += "usemtl ";
                w.out += picturename(scene, material);
                w.out += '\n';
                lastmaterial = material;
            }
            int np = zu_obj3d_getnbpointface(o, f);
            for (int k = 0; k + 2 < np; k++) {
                w.out += "f";
                for (int c : {0, k + 1, k + 2}) {
                    w.out += ' ';
                    w.integer(zu_obj3d_getpointfaceindex(o, f, c) + pointsbefore + 1);
                    w.out += '/';
                    w.integer(facepointsbefore + c + 1);
                }
                w.out += '\n';
            }
            facepointsbefore += np;
        }
        pointsbefore += zu_obj3d_getnbpoint(o);
    }
    return zu_converter3d_savetext(filename, w.out.data(), (int)w.out.size());
}
