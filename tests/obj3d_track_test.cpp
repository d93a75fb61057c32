// Key tracks and morph frames of mesh objects: the hemisphere rule, frame
// insertion and deletion on the worked examples, whole animations, and the
// counts of morph points and normals kept in step over seeded sequences.
#include "zu_test.h"
#include "zu_testmesh.h"

#include "zu_eng3d.h"
#include "zu_obj3d.h"

#include <cstring>
#include <random>

namespace {

class Obj3dTrackTest : public ZuMeshTest {};

zu_teng3dquatern key(float px, float qx, float qy, float qz, float qw)
{
    return zu_teng3dquatern{{px, 2 * px, 3 * px, qx, qy, qz, qw}};
}

std::array<float, 4> rotation(zu_tobj3d *o, int index)
{
    zu_teng3dquatern k;
    zu_obj3d_getindexedquaternanim(o, index, &k);
    return {k.cell[3], k.cell[4], k.cell[5], k.cell[6]};
}

const float h = 0.7071f;

TEST_F(Obj3dTrackTest, KeysKeepOneHemisphere)
{
    using q = std::array<float, 4>;
    const struct {
        const char *name;
        std::vector<q> inserted; // appended in order
        std::vector<q> stored;
    } tracks[] = {
        {"opposite identity turns over", {{0, 0, 0, 1}, {0, 0, 0, -1}}, {{0, 0, 0, 1}, {0, 0, 0, 1}}},
        {"a quarter turn stays", {{0, 0, 0, 1}, {0, h, 0, h}}, {{0, 0, 0, 1}, {0, h, 0, h}}},
        // The third key is compared with the second as corrected, not as given.
        {"the walk uses corrected keys",
         {{0, 0, 0, 1}, {0, 0, 0, -1}, {0, h, 0, -h}},
         {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, -h, 0, h}}},
    };
    for (const auto &t : tracks) {
        zu_tobj3d *o = mesh({{0, 0, 0}}, {});
        for (size_t i = 0; i < t.inserted.size(); i++) {
            zu_teng3dquatern k = key((float)i, t.inserted[i][0], t.inserted[i][1], t.inserted[i][2], t.inserted[i][3]);
            zu_obj3d_insertquaternanim(o, (int)i, &k);
        }
        ASSERT_EQ(zu_obj3d_getnbquaternanim(o), (int)t.stored.size()) << t.name;
        for (size_t i = 0; i < t.stored.size(); i++) {
            EXPECT_EQ(rotation(o, (int)i), t.stored[i]) << t.name << " key " << i;
            zu_teng3dquatern k;
            zu_obj3d_getindexedquaternanim(o, (int)i, &k);
            EXPECT_EQ(k.cell[0], (float)i) << "positions never turn";
            EXPECT_EQ(k.cell[2], 3.0f * (float)i);
        }
    }

    // Setting a key walks the whole track again: the next key follows it.
    zu_tobj3d *o = mesh({{0, 0, 0}}, {});
    zu_teng3dquatern a = key(1, 0, 0, 0, 1), b = key(2, 0, h, 0, h), turned = key(1, 0, 0, 0, -1);
    zu_obj3d_insertquaternanim(o, 0, &a);
    zu_obj3d_insertquaternanim(o, 1, &b);
    zu_obj3d_setindexedquaternanim(o, 0, &turned);
    EXPECT_EQ(rotation(o, 0), (std::array<float, 4>{0, 0, 0, -1}));
    EXPECT_EQ(rotation(o, 1), (std::array<float, 4>{0, -h, 0, -h}));
}

TEST_F(Obj3dTrackTest, KeyPositionsAndIndicesAreChecked)
{
    zu_tobj3d *o = mesh({{0, 0, 0}}, {});
    zu_teng3dquatern k[4] = {key(1, 0, 0, 0, 1), key(2, 0, 0, 0, 1), key(3, 0, 0, 0, 1), key(4, 0, 0, 0, 1)};
    zu_obj3d_insertquaternanim(o, 0, &k[0]);
    zu_obj3d_insertquaternanim(o, 1, &k[1]);
    zu_obj3d_insertquaternanim(o, 3, &k[2]); // beyond the end: refused
    zu_obj3d_insertquaternanim(o, -1, &k[2]);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(o), 2);
    zu_obj3d_insertquaternanim(o, 2, &k[2]); // appended
    zu_obj3d_insertquaternanim(o, 0, &k[3]); // first
    auto positions = [&] {
        std::vector<float> p;
        for (int i = 0; i < zu_obj3d_getnbquaternanim(o); i++) {
            zu_teng3dquatern got;
            zu_obj3d_getindexedquaternanim(o, i, &got);
            p.push_back(got.cell[0]);
        }
        return p;
    };
    EXPECT_EQ(positions(), (std::vector<float>{4, 1, 2, 3}));
    // A key of the track itself as the source: the insertion moves it.
    zu_obj3d_insertquaternanim(o, 4, &o->quatern[0]);
    zu_obj3d_insertquaternanim(o, 0, &o->quatern[3]);
    EXPECT_EQ(positions(), (std::vector<float>{3, 4, 1, 2, 3, 4}));

    zu_obj3d_deletequaternanim(o, 6);
    zu_obj3d_deletequaternanim(o, -1);
    zu_obj3d_deletequaternanim(o, 1);
    EXPECT_EQ(positions(), (std::vector<float>{3, 1, 2, 3, 4}));
    zu_obj3d_setindexedquaternanim(o, 5, &k[0]);
    EXPECT_EQ(positions(), (std::vector<float>{3, 1, 2, 3, 4}));

    // A bad index or no object reads 28 zero bytes.
    zu_teng3dquatern got, zero{};
    for (int index : {-1, 5}) {
        memset(&got, 0x55, sizeof got);
        zu_obj3d_getindexedquaternanim(o, index, &got);
        EXPECT_EQ(memcmp(&got, &zero, sizeof got), 0) << index;
    }
    memset(&got, 0x55, sizeof got);
    zu_obj3d_getindexedquaternanim(nullptr, 0, &got);
    EXPECT_EQ(memcmp(&got, &zero, sizeof got), 0);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(nullptr), 0);
}

// Frame f of an object of n points holds point p at (100 f + p, f, -p).
void fillframes(zu_tobj3d *o, int frames)
{
    for (int f = 0; f < frames; f++)
        zu_obj3d_insertmorphanim(o, f);
    for (int f = 0; f < frames; f++)
        for (int p = 0; p < o->nbpoint; p++)
            zu_obj3d_setindexedmorphanim(o, f, p, 100.0f * f + p, (float)f, (float)-p);
}

std::array<float, 3> morph(zu_tobj3d *o, int f, int p)
{
    std::array<float, 3> r;
    zu_obj3d_getindexedmorphanim(o, f, p, &r[0], &r[1], &r[2]);
    return r;
}

std::array<float, 3> framepoint(int f, int p) { return {100.0f * f + p, (float)f, (float)-p}; }

TEST_F(Obj3dTrackTest, MorphFrameInsertedAtZero)
{
    for (bool normals : {false, true}) {
        zu_tobj3d *o = box(0, 0, 0, 1, 1, 1);
        if (normals) zu_obj3d_makenormpts(o);
        fillframes(o, 2);
        ASSERT_EQ(zu_obj3d_getnbmorphanim(o), 2);
        zu_obj3d_insertmorphanim(o, 0);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 3);
        EXPECT_EQ(o->nbmorphpoint, 24);
        EXPECT_EQ(o->nbmorphnormal, normals ? 24 : 0);
        EXPECT_EQ(o->nbnormal, normals ? 8 : 0);
        for (int p = 0; p < 8; p++) {
            EXPECT_EQ(morph(o, 0, p), (std::array<float, 3>{0, 0, 0})) << p;
            EXPECT_EQ(morph(o, 1, p), framepoint(0, p)) << p;
            EXPECT_EQ(morph(o, 2, p), framepoint(1, p)) << p;
        }
        // The sphere takes in the morph points (frame 1 reaches x = 107).
        EXPECT_GT(o->sphere, 50.0f);
        // Frame equal to the count reads zeros; beyond the end is refused.
        EXPECT_EQ(morph(o, 3, 0), (std::array<float, 3>{0, 0, 0}));
        zu_obj3d_insertmorphanim(o, 4);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 3);
    }
    // An object without points takes no frame.
    zu_tobj3d *bare = mesh({}, {});
    zu_obj3d_insertmorphanim(bare, 0);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(bare), 0);
}

TEST_F(Obj3dTrackTest, MorphFrameFromAnotherObject)
{
    zu_tobj3d *twelve = mesh(std::vector<std::array<float, 3>>(12, {1, 2, 3}), {});
    zu_tobj3d *ten = mesh(std::vector<std::array<float, 3>>(10, {4, 5, 6}), {});
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(twelve, 0, ten), -1);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(twelve), 0);
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(nullptr, 0, ten), -1);
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(twelve, 0, nullptr), -1);
    zu_tobj3d *bare = mesh({}, {});
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(bare, 0, ten), 0);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(bare), 0);

    // Frames from sources of the same size, one at the front, one at the back.
    zu_tobj3d *a = box(0, 0, 0, 1, 1, 1), *b = box(5, 5, 5, 7, 7, 7), *c = box(-3, -3, -3, 0, 0, 0);
    zu_obj3d_makenormpts(b); // normals of a source do not reach an object without
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(a, 0, b), 0);
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(a, 0, c), 0);
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(a, 2, a), 0); // its own points as the last frame
    // A frame beyond the end is a failure, not a success.
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(a, 4, b), -1);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(a), 3);
    EXPECT_EQ(a->nbmorphnormal, 0);
    const zu_tobj3d *sources[3] = {c, b, a};
    for (int f = 0; f < 3; f++)
        for (int p = 0; p < 8; p++) {
            const float *s = sources[f]->point.get() + 3 * p;
            EXPECT_EQ(morph(a, f, p), (std::array<float, 3>{s[0], s[1], s[2]})) << f << " " << p;
        }
    // An object with normals makes them for every frame.
    zu_obj3d_makenormpts(c);
    EXPECT_EQ(zu_obj3d_insertmorphanimobj3d(c, 0, b), 0);
    EXPECT_EQ(c->nbnormal, 8);
    EXPECT_EQ(c->nbmorphnormal, 8);
}

TEST_F(Obj3dTrackTest, MorphDeletion)
{
    for (bool normals : {false, true}) {
        zu_tobj3d *o = box(0, 0, 0, 1, 1, 1);
        if (normals) zu_obj3d_makenormpts(o);
        fillframes(o, 3);
        zu_teng3dquatern k = key(1, 0, 0, 0, 1);
        zu_obj3d_insertquaternanim(o, 0, &k);
        zu_obj3d_deletemorphanim(o, 1, 1);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 2);
        EXPECT_EQ(o->nbmorphpoint, 16);
        EXPECT_EQ(o->nbmorphnormal, normals ? 16 : 0);
        for (int p = 0; p < 8; p++) {
            EXPECT_EQ(morph(o, 0, p), framepoint(0, p));
            EXPECT_EQ(morph(o, 1, p), framepoint(2, p));
        }
        // A block reaching past the end is not removed.
        zu_obj3d_deletemorphanim(o, 1, 2);
        zu_obj3d_deletemorphanim(o, -1, 1);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 2);
        // Freeing one track leaves the other.
        zu_obj3d_freequaternanim(o);
        EXPECT_EQ(zu_obj3d_getnbquaternanim(o), 0);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 2);
        zu_obj3d_insertquaternanim(o, 0, &k);
        zu_obj3d_freemorphanim(o);
        EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 0);
        EXPECT_EQ(o->nbmorphpoint, 0);
        EXPECT_EQ(o->nbmorphnormal, 0);
        EXPECT_EQ(zu_obj3d_getnbquaternanim(o), 1);
    }
}

TEST_F(Obj3dTrackTest, WholeAnimationsFromAnotherObjectOrItself)
{
    zu_tobj3d *o = box(0, 0, 0, 1, 1, 1);
    fillframes(o, 2);
    for (int i = 0; i < 2; i++) {
        zu_teng3dquatern k = key((float)i, 0, 0, 0, 1);
        zu_obj3d_insertquaternanim(o, i, &k);
    }
    // The object is its own source: its arrays move while they are read.
    zu_obj3d_insertanim(o, 1, o);
    ASSERT_EQ(zu_obj3d_getnbquaternanim(o), 4);
    ASSERT_EQ(zu_obj3d_getnbmorphanim(o), 4);
    const int order[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; i++) {
        zu_teng3dquatern got;
        zu_obj3d_getindexedquaternanim(o, i, &got);
        EXPECT_EQ(got.cell[0], (float)order[i]) << i;
        EXPECT_EQ(morph(o, i, 5), framepoint(order[i], 5)) << i;
    }
    zu_obj3d_deleteanim(o, 1, 2);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(o), 2);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(o), 2);
    EXPECT_EQ(morph(o, 1, 3), framepoint(1, 3));

    // From another object of a different size: only the keys come.
    zu_tobj3d *small = mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    zu_obj3d_insertanim(small, 0, o);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(small), 2);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(small), 0);
    // Into an object with normals from one without: the morph normals are
    // made for every frame.
    zu_tobj3d *lit = box(0, 0, 0, 1, 1, 1);
    zu_obj3d_makenormpts(lit);
    zu_obj3d_insertanim(lit, 0, o);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(lit), 2);
    EXPECT_EQ(lit->nbmorphnormal, 16);
    zu_obj3d_freeanim(lit);
    EXPECT_EQ(zu_obj3d_getnbquaternanim(lit), 0);
    EXPECT_EQ(zu_obj3d_getnbmorphanim(lit), 0);
    EXPECT_EQ(lit->nbmorphnormal, 0);
}

TEST_F(Obj3dTrackTest, SeededSequencesKeepMorphCountsInStep)
{
    // Morph points hold frames x points, morph normals frames x normals,
    // after any sequence of track operations, with or without normals.
    std::mt19937 random(110);
    for (int run = 0; run < 20; run++) {
        zu_tobj3d *o = box(0, 0, 0, 1, 1, 1), *other = box(2, 2, 2, 3, 3, 3);
        if (run % 2) zu_obj3d_makenormpts(o);
        if (run % 3 == 0) zu_obj3d_makenormpts(other);
        fillframes(other, 1 + run % 3);
        for (int step = 0; step < 40; step++) {
            int frames = zu_obj3d_getnbmorphanim(o);
            int at = (int)(random() % (uint32_t)(frames + 2)) - (step % 7 == 0);
            switch (random() % 7) {
            case 0:
                zu_obj3d_insertmorphanim(o, at);
                break;
            case 1:
                zu_obj3d_insertmorphanimobj3d(o, at, random() % 2 ? other : o);
                break;
            case 2:
                zu_obj3d_deletemorphanim(o, at, 1 + (int)(random() % 2));
                break;
            case 3:
                zu_obj3d_setindexedmorphanim(o, at, (int)(random() % 9), 1, 2, 3);
                break;
            case 4:
                zu_obj3d_insertanim(o, at, random() % 2 ? other : o);
                break;
            case 5:
                zu_obj3d_deleteanim(o, at, 1);
                break;
            default:
                if (random() % 4 == 0) zu_obj3d_freemorphanim(o);
                break;
            }
            ASSERT_EQ(o->nbmorphpoint, o->nbmorph * o->nbpoint) << run << " " << step;
            ASSERT_EQ(o->nbmorphnormal, o->nbmorph * o->nbnormal) << run << " " << step;
            ASSERT_EQ(o->nbnormal, run % 2 ? 8 : 0) << run << " " << step;
        }
    }
}

} // namespace
