// Mesh object editing: seeded sequences of appends and deletions checked
// step by step against a plain model of the mesh by a checker of its own;
// the weld against an all-pairs oracle, the cube of 24 points and the
// corner rules; snapping, scale, pivot moves, sphere and box; the face
// octree dropped by every edit.
#include "zu_test.h"
#include "zu_testobj3d.h"
#include "zu_testwex.h"

#include "zu_wextools.h"

#include <array>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace zu_testobj3d;

class Obj3dEditTest : public ZuObj3dTest {};

// The plain model: points, and faces as lists of (point, corner tag).
struct tshadow {
    // Coordinates are relative to the object's position and keep the order of the object's own
    // points, so index i means the same point in both.
    std::vector<std::array<float, 3>> point;
    std::vector<std::vector<std::array<int, 2>>> face;
    // Counted apart from the frame lists so that check can compare it with nbmorph; it stays 0
    // while the mesh is built up by appends.
    int frames = 0;
    std::vector<std::vector<std::array<float, 3>>> morph; // per frame, per point
};

// Every corner gets a tag in its u of channel 0, so that the checker sees
// the corner records themselves follow their faces.
int nexttag = 1;

// Writes fresh tags into the corners of a face and appends the same corners to the model. The face
// must be the object's last one and already have its final corner count, because the model's copy
// goes to the end of its list and later corners would have no tag.
void tagface(zu_tobj3d *o, int face, tshadow &s)
{
    tobj3dface &f = o->face[face];
    std::vector<std::array<int, 2>> corners;
    for (int c = 0; c < f.nbpoint; c++) {
        tobj3dpointface &pf = o->pointface[f.firstpoint + c];
        // The tag is stored as a float, which holds whole numbers exactly up to 2^24, so check can
        // cast it back and compare without loss.
        pf.u[0] = (float)nexttag;
        corners.push_back({pf.point, nexttag++});
    }
    s.face.push_back(corners);
}

// The record's invariants and its agreement with the model.
void check(zu_tobj3d *o, const tshadow &s, const char *step, bool edited = true)
{
    // A failed ASSERT returns from this function only, so the callers ask HasFatalFailure before
    // they go on to the next step.
    SCOPED_TRACE(step);
    // The counts are compared before the contents; the loops below index the model by the object's
    // counts and would run past its end if these differed.
    ASSERT_EQ(o->nbpoint, (int)s.point.size());
    for (int i = 0; i < o->nbpoint; i++)
        for (int a = 0; a < 3; a++)
            ASSERT_EQ(o->point[3 * i + a], s.point[(size_t)i][(size_t)a]);
    ASSERT_EQ(o->nbface, (int)s.face.size());
    // Holds the face that claimed each corner record, -1 while none has. A record claimed twice
    // fails at once, and the sum of the face sizes must then equal nbpointface, which together
    // rule out overlaps and orphaned records. Faces of 3 and 4 corners, for example, must cover
    // records 0 to 6.
    std::vector<int> owner((size_t)o->nbpointface, -1);
    int total = 0;
    for (int i = 0; i < o->nbface; i++) {
        const tobj3dface &f = o->face[i];
        const auto &want = s.face[(size_t)i];
        ASSERT_EQ(f.nbpoint, (int)want.size()) << "face " << i;
        total += f.nbpoint;
        for (int c = 0; c < f.nbpoint; c++) {
            int at = f.firstpoint + c;
            ASSERT_GE(at, 0);
            ASSERT_LT(at, o->nbpointface);
            ASSERT_EQ(owner[(size_t)at], -1) << "corner " << at << " of two faces";
            owner[(size_t)at] = i;
            const tobj3dpointface &pf = o->pointface[at];
            ASSERT_GE(pf.point, 0);
            ASSERT_LT(pf.point, o->nbpoint);
            ASSERT_EQ(pf.point, want[(size_t)c][0]) << "face " << i << " corner " << c;
            ASSERT_EQ((int)pf.u[0], want[(size_t)c][1]) << "face " << i << " corner " << c;
        }
    }
    ASSERT_EQ(total, o->nbpointface);
    ASSERT_EQ(o->nbmorph, s.frames);
    // Frames lie one after the other with the current point count as stride: with 8 points, point
    // 3 of frame 1 starts at float 3 * (8 + 3) = 33. Deleting one point therefore has to close a
    // gap in every frame, not just at the end of the array.
    ASSERT_EQ(o->nbmorphpoint, s.frames * o->nbpoint);
    for (int f = 0; f < s.frames; f++)
        for (int i = 0; i < o->nbpoint; i++)
            for (int a = 0; a < 3; a++)
                ASSERT_EQ(o->morphpoint[3 * (f * o->nbpoint + i) + a], s.morph[(size_t)f][(size_t)i][(size_t)a]);
    // A refused step may leave the octree standing, so its absence is demanded only when the mesh
    // really changed.
    if (edited) {
        ASSERT_EQ(o->octree.nbnode, 0);
    }
}

// One random step on both the object and the model; deletions only when
// the object has morph frames, as appending leaves them alone.
bool randomstep(std::mt19937 &rng, zu_tobj3d *o, tshadow &s, bool inserts, std::string &what)
{
    // Gives 0 to n - 1, so n must be at least 1; callers add one to a count both to allow an index
    // just past the end and to keep an empty list valid.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    // With inserts the choice is 0 to 5; without them it is 3 to 5, the three deletions. A face
    // deletion drawn while there are no faces falls through to the point deletion at the end.
    int op = pick(inserts ? 6 : 3) + (inserts ? 0 : 3);
    int np = (int)s.point.size(), nf = (int)s.face.size();
    // An octree is put in place before every step; otherwise one dropped by an earlier edit would
    // hide an edit that forgets to drop it.
    giveoctree(o);
    // Without points nothing but an insertion makes sense, whatever was drawn. When insertions are
    // off the step reports that nothing was edited.
    if (op == 0 || op == 1 || np == 0) {
        if (!inserts) return false;
        // Whole numbers are exact in a float, so check may compare coordinates for equality
        // instead of within a tolerance.
        std::array<float, 3> p = {(float)pick(64), (float)pick(64), (float)pick(64)};
        zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        s.point.push_back(p);
        what = "insertpoint";
        return true;
    } else if (op == 2) {
        // Indices one past the points are refused.
        int p[3] = {pick(np + 1), pick(np + 1), pick(np + 1)};
        int before = o->nbface;
        zu_obj3d_insertface(o, p[0], p[1], p[2]);
        if (p[0] < np && p[1] < np && p[2] < np) {
            // About half of the accepted faces get a fourth corner, so deletions have to close
            // gaps of different lengths. The tags come after it because tagface reads the face's
            // corner count.
            if (pick(2) == 0) appendcorner(o, pick(np));
            tagface(o, before, s);
            what = "insertface";
            return true;
        }
        what = "insertface refused";
        return false;
    } else if (op == 3 && nf > 0) {
        // The index runs from -1 to nf: with three faces, -1 and 3 are the refused ends and 0 to 2
        // are real faces. The model is left alone for the refused ones.
        int f = pick(nf + 1) - (pick(4) == 0 ? 1 : 0);
        zu_obj3d_deleteface(o, f);
        what = "deleteface " + std::to_string(f);
        if (f < 0 || f >= nf) return false;
        s.face.erase(s.face.begin() + f);
        return true;
    } else if (op == 4 && nf > 0) {
        int f = pick(nf);
        // The corner may be one past the last, which is refused. Repeated deletions can shrink a
        // face below three corners, even to none, and the face still stays in the list.
        int c = pick((int)s.face[(size_t)f].size() + 1);
        zu_obj3d_deletefacepoint(o, f, c);
        what = "deletefacepoint " + std::to_string(f) + " " + std::to_string(c);
        if (c >= (int)s.face[(size_t)f].size()) return false;
        s.face[(size_t)f].erase(s.face[(size_t)f].begin() + c);
        return true;
    } else {
        int p = pick(np + 1);
        zu_obj3d_deletepoint(o, p);
        what = "deletepoint " + std::to_string(p);
        if (p >= np) return false;
        // Faces that use the point go first, while the corner indices are still the old ones. The
        // index does not advance after an erase, since the next face has moved into that place.
        for (size_t f = 0; f < s.face.size();) {
            bool uses = false;
            for (auto &c : s.face[f])
                uses |= c[0] == p;
            if (uses)
                s.face.erase(s.face.begin() + (long)f);
            else
                f++;
        }
        // Corners above the deleted point now name a point one lower. Done before the face
        // removal, this would turn p + 1 into p and remove faces that never used the deleted
        // point.
        for (auto &face : s.face)
            for (auto &c : face)
                if (c[0] > p) c[0]--;
        s.point.erase(s.point.begin() + p);
        // Each frame loses the same entry as the base points, which keeps frame entry i belonging
        // to point i.
        for (auto &frame : s.morph)
            frame.erase(frame.begin() + p);
        return true;
    }
}

TEST_F(Obj3dEditTest, SeededInsertAndDeleteSequencesKeepEveryIndexValid)
{
    for (unsigned seed = 1; seed <= 12; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
        tshadow s;
        std::string what;
        // Every step is checked, not just the end state, so the trace names the first edit that
        // went wrong instead of a later one that tripped over it.
        for (int step = 0; step < 300; step++) {
            bool edited = randomstep(rng, o, s, true, what);
            check(o, s, what.c_str(), edited);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Obj3dEditTest, SeededDeletionsKeepMorphFramesInStep)
{
    for (unsigned seed = 1; seed <= 8; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed * 7919u);
        zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
        tshadow s;
        std::string what;
        // The mesh is built before any frame exists, because appending a point adds no entry to
        // the morph frames. These steps are not checked here.
        for (int step = 0; step < 150; step++)
            randomstep(rng, o, s, true, what);
        // Three morph frames, each point moved by the frame's number.
        s.frames = 3;
        s.morph.assign(3, s.point);
        // Base x lies in 0 to 63, so the shifts of 100, 200 and 300 keep the frames in separate
        // ranges: x = 5 becomes 105, 205 and 305. An entry that slips into another frame cannot
        // match by chance.
        for (int f = 0; f < 3; f++)
            for (auto &p : s.morph[(size_t)f])
                p[0] += (float)(100 * (f + 1));
        setmorph(o, s.morph);
        check(o, s, "morph frames made", false);
        // Deletes until no point is left, so the last steps also cover a mesh without faces and
        // the removal of its final point.
        while (!s.point.empty() && !HasFatalFailure()) {
            bool edited = randomstep(rng, o, s, false, what);
            check(o, s, what.c_str(), edited);
        }
    }
}

TEST_F(Obj3dEditTest, DeletingTheMiddleFaceLowersTheFirstCornerOfTheLast)
{
    zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; i++)
        zu_obj3d_insertpoint(o, (float)i, 0.0f, 0.0f);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_insertface(o, 1, 2, 3);
    // Added while the second face is still the last one, so its four corners lie together. The
    // three faces then start at corners 0, 3 and 7.
    appendcorner(o, 4);
    zu_obj3d_insertface(o, 2, 3, 4);
    zu_obj3d_deleteface(o, 1);
    ASSERT_EQ(o->nbface, 2);
    // Four corners went with the middle face, so the last one starts at 7 - 4 = 3 and 6 of the 10
    // corners remain.
    EXPECT_EQ(o->face[1].firstpoint, 3);
    EXPECT_EQ(o->nbpointface, 6);
    EXPECT_EQ(o->pointface[3].point, 2);
}

TEST_F(Obj3dEditTest, DeletingAPointOfTwoFacesDeletesBothAndLowersHigherCorners)
{
    zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 6; i++)
        zu_obj3d_insertpoint(o, (float)i, 0.0f, 0.0f);
    zu_obj3d_insertface(o, 0, 1, 2);
    zu_obj3d_insertface(o, 3, 4, 5);
    zu_obj3d_insertface(o, 2, 3, 1);
    // Point 1 is a corner of the first and the last face. The middle face survives, moves to the
    // front with its first corner lowered from 3 to 0, and its points 3, 4, 5 become 2, 3, 4.
    zu_obj3d_deletepoint(o, 1);
    ASSERT_EQ(o->nbface, 1);
    EXPECT_EQ(o->face[0].firstpoint, 0);
    EXPECT_EQ(o->pointface[0].point, 2);
    EXPECT_EQ(o->pointface[1].point, 3);
    EXPECT_EQ(o->pointface[2].point, 4);
    EXPECT_EQ(o->nbpoint, 5);
}

TEST_F(Obj3dEditTest, AppendedFaceTakesTheDefaultsAndOnlyValidPoints)
{
    zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; i++)
        zu_obj3d_insertpoint(o, (float)i, 1.0f, 2.0f);
    zu_obj3d_insertface(o, 0, 1, 3); // 3 is the point count
    zu_obj3d_insertface(o, -1, 1, 2);
    EXPECT_EQ(o->nbface, 0);
    // The same point three times is accepted: an append checks the range of the indices, not
    // whether the face has an area.
    zu_obj3d_insertface(o, 2, 2, 2);
    ASSERT_EQ(o->nbface, 1);
    const tobj3dface &f = o->face[0];
    EXPECT_EQ(f.flags, 0);
    EXPECT_EQ(f.nbpoint, 3);
    EXPECT_EQ(f.nbchannel, 1);
    EXPECT_EQ(f.effectchannel, 3);
    EXPECT_EQ(f.smoothgroup, 1);
    EXPECT_EQ(f.firstpoint, 0);
    for (int ch = 0; ch < 4; ch++) {
        EXPECT_EQ(f.rendermode[ch], 2);
        EXPECT_EQ(f.material[ch], 0);
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(f.color[ch][b], 255);
    }
    for (int c = 0; c < 3; c++) {
        const tobj3dpointface &pf = o->pointface[c];
        EXPECT_EQ(pf.point, 2);
        for (int b = 0; b < 4; b++)
            EXPECT_EQ(pf.color[b] + pf.dynamiccolor[b], 0);
        for (int ch = 0; ch < 4; ch++)
            EXPECT_EQ(pf.u[ch] + pf.v[ch], 0.0f);
    }
    // The start at corner 3 also shows that the two refused faces left no corner records behind.
    zu_obj3d_insertface(o, 0, 1, 2);
    EXPECT_EQ(o->face[1].firstpoint, 3);
}

// Points and faces appended many at once are what as many single appends
// give, byte for byte, faces on missing points skipped alike, after what
// the object held already.
TEST_F(Obj3dEditTest, ManyAtOnceAreWhatSingleAppendsGive)
{
    std::mt19937 random(63);
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        zu_tobj3d *bulk = newobject(0.0f, 0.0f, 0.0f);
        zu_tobj3d *single = newobject(0.0f, 0.0f, 0.0f);
        bulk = object(0); // the object array moved
        // The rounds start with 0 to 3 points, so both empty objects and filled ones are extended;
        // only the last round has enough points for a face beforehand.
        int before = round, count = 20 + 7 * round;
        for (int i = 0; i < before; i++)
            for (zu_tobj3d *o : {bulk, single})
                zu_obj3d_insertpoint(o, (float)i, 0.5f, -1.0f);
        if (before >= 3)
            for (zu_tobj3d *o : {bulk, single})
                zu_obj3d_insertface(o, 0, 1, 2);
        std::vector<float> xyz;
        for (int i = 0; i < 3 * count; i++)
            xyz.push_back(std::uniform_real_distribution<float>(-9.0f, 9.0f)(random));
        // Some corners name no point: below 0, at the count, far beyond.
        std::vector<int32_t> corners;
        for (int i = 0; i < 3 * count; i++) {
            // Three draws in ten are bad, so a triangle is kept with a chance of about 0.7 cubed,
            // or one in three. The value 1 << 30 no longer fits 32 bits once multiplied by three,
            // which would catch a range check made after scaling.
            int pick = std::uniform_int_distribution<int>(0, 9)(random);
            corners.push_back(pick == 0 ? -1 : pick == 1 ? before + count : pick == 2 ? 1 << 30
                              : std::uniform_int_distribution<int>(0, before + count - 1)(random));
        }
        // The points go in before the faces, since the faces are judged against the point count of
        // that moment. The single appends below follow the same order.
        zu_obj3d_insertpoints(bulk, xyz.data(), count);
        zu_obj3d_insertfaces(bulk, corners.data(), count);
        for (int i = 0; i < count; i++)
            zu_obj3d_insertpoint(single, xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]);
        for (int i = 0; i < count; i++)
            zu_obj3d_insertface(single, corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
        ASSERT_EQ(bulk->nbpoint, single->nbpoint);
        ASSERT_EQ(bulk->nbpointface, single->nbpointface);
        ASSERT_EQ(bulk->nbface, single->nbface);
        // These two bounds guard the comparison itself: at least one face must have been kept and
        // at least one skipped, or the test would say nothing about skipping.
        EXPECT_GT(bulk->nbface, 0);
        EXPECT_LT(bulk->nbface, count + (before >= 3 ? 1 : 0));
        EXPECT_EQ(memcmp(bulk->point.get(), single->point.get(), (size_t)bulk->nbpoint * 12), 0);
        EXPECT_EQ(memcmp(bulk->pointface.get(), single->pointface.get(),
                         (size_t)bulk->nbpointface * sizeof(tobj3dpointface)), 0);
        // Whole records are compared by their bytes, so a field that one path sets and the other
        // leaves alone shows up too.
        EXPECT_EQ(memcmp(bulk->face.get(), single->face.get(), (size_t)bulk->nbface * sizeof(tobj3dface)), 0);
        // A fresh scene makes the next round's first object number 0 again, which object(0) above
        // relies on.
        freescene();
        makescene();
    }
}

// Every edit, appending included, leaves no octree built on the old faces.
TEST_F(Obj3dEditTest, EveryEditDropsTheFaceOctree)
{
    struct tcase {
        const char *name;
        // A plain function pointer suffices because the lambdas capture nothing. The second object
        // is there for the snap, which passes the tested object as the one whose points move.
        void (*edit)(zu_tobj3d *o, zu_tobj3d *other);
    } cases[] = {
        {"insertpoint", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_insertpoint(o, 1.0f, 2.0f, 3.0f); }},
        {"insertface", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_insertface(o, 0, 1, 2); }},
        {"insertpoints",
         [](zu_tobj3d *o, zu_tobj3d *) {
             const float xyz[6] = {1, 2, 3, 4, 5, 6};
             zu_obj3d_insertpoints(o, xyz, 2);
         }},
        {"insertfaces",
         [](zu_tobj3d *o, zu_tobj3d *) {
             const int32_t corners[3] = {0, 1, 2};
             zu_obj3d_insertfaces(o, corners, 1);
         }},
        {"appendfaces",
         [](zu_tobj3d *o, zu_tobj3d *) {
             // The corner count is read after the append has grown it, so the new face's three
             // corners are the last three. Here the caller fills in the face and its corners
             // itself.
             int f = zu_obj3d_appendfaces(o, 1), first = o->nbpointface - 3;
             zu_obj3d_initface(&o->face[f], first);
             for (int k = 0; k < 3; k++)
                 zu_obj3d_initcorner(&o->pointface[first + k], k);
         }},
        {"deleteface", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_deleteface(o, 0); }},
        {"deletefacepoint", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_deletefacepoint(o, 0, 1); }},
        {"deletepoint", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_deletepoint(o, 3); }},
        {"snapobj3d", [](zu_tobj3d *o, zu_tobj3d *other) { zu_obj3d_snapobj3d(other, o); }},
        {"weld", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_weld(o); }},
        {"scale", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_scale(o, 2.0f); }},
        {"changepivot", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_changepivot(o, 1.0f, 1.0f, 1.0f); }},
        {"centerpivot", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_centerpivot(o); }},
        {"centerpivoty", [](zu_tobj3d *o, zu_tobj3d *) { zu_obj3d_centerpivoty(o); }},
    };
    for (const tcase &t : cases) {
        SCOPED_TRACE(t.name);
        zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
        // The points (0, 0), (1, 1), (2, 4) and (3, 9) are distinct and no three lie on a line, so
        // both triangles have an area.
        for (int i = 0; i < 4; i++)
            zu_obj3d_insertpoint(o, (float)i, (float)(i * i), 0.0f);
        zu_obj3d_insertface(o, 0, 1, 2);
        zu_obj3d_insertface(o, 1, 2, 3);
        zu_tobj3d *other = newobject(0.0f, 0.0f, 0.0f);
        o = object(0); // the object array moved
        // Given last, after the second object exists and the pointer has been fetched again; the
        // inserts above would already have dropped an earlier one.
        giveoctree(o);
        t.edit(o, other);
        EXPECT_EQ(o->octree.nbnode, 0);
        EXPECT_FALSE(o->octree.node);
        freescene();
        makescene();
    }
}

// The cube of six sides of four points each, sides of 10.
zu_tobj3d *sidedcube(ZuObj3dTest &t, float x, float y, float z, float edge = 10.0f)
{
    // Points are relative to this position and each cube corner occurs three times, once per side
    // that meets there. The sides are wound alike: the cross product of the first two edges points
    // into the cube on all six.
    zu_tobj3d *o = t.newobject(x, y, z);
    const int side[6][4][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
    };
    for (int s = 0; s < 6; s++) {
        for (int k = 0; k < 4; k++)
            zu_obj3d_insertpoint(o, edge * (float)side[s][k][0], edge * (float)side[s][k][1],
                                 edge * (float)side[s][k][2]);
        addface(o, {4 * s, 4 * s + 1, 4 * s + 2, 4 * s + 3});
    }
    return o;
}

TEST_F(Obj3dEditTest, CubeOfTwentyFourPointsWeldsToEightPointsAndSixFaces)
{
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = sidedcube(*this, 5.0f, 6.0f, 7.0f);
    // A triangle with a point 0.5 from a cube corner, which stays apart.
    zu_obj3d_insertpoint(o, -0.5f, 0.0f, 0.0f);
    zu_obj3d_insertpoint(o, -5.0f, 0.0f, 0.0f);
    zu_obj3d_insertpoint(o, -5.0f, 5.0f, 0.0f);
    zu_obj3d_insertface(o, 24, 25, 26);
    std::vector<std::vector<std::array<float, 3>>> before = facepositions(o);
    zu_obj3d_weld(o);
    // The cube's 24 points become 8, and the triangle's three stay as they are, which makes 11.
    // Its point at distance 0.5 shows that a distance equal to the welding size does not join.
    EXPECT_EQ(o->nbpoint, 11);
    ASSERT_EQ(o->nbface, 7);
    // Faces are compared by the coordinates of their corners, so the renumbering of the points
    // does not matter.
    EXPECT_EQ(facepositions(o), before);
    for (int f = 0; f < 6; f++)
        EXPECT_EQ(o->face[f].nbpoint, 4);
    // The sphere is made again: the box runs from -5 to 10 in x.
    EXPECT_FLOAT_EQ(o->spherepos[0], 2.5f);
    // Half of the 15 units is 7.5, and the size adds another half unit.
    EXPECT_FLOAT_EQ(o->size[0], 8.0f);
}

TEST_F(Obj3dEditTest, WeldAppliesTheCornerRules)
{
    ptr_teng3d.weldingsize = 0.5f;
    // Neighbouring corners on one point become one, the last and the first counting as neighbours,
    // and a face left with fewer than three is deleted. In 4, 5, 4 the last corner joins the
    // first, two remain and the face goes.
    struct tcase {
        std::vector<int> corners;
        std::vector<int> after; // empty: the face is deleted
    } cases[] = {
        {{4, 4, 5, 6}, {4, 5, 6}},       {{4, 5, 6, 4}, {4, 5, 6}},       {{4, 5, 4}, {}},
        {{4, 4, 4, 5, 6, 6}, {4, 5, 6}}, {{4, 5, 5, 6, 6, 4}, {4, 5, 6}}, {{4, 5, 6, 3}, {4, 5, 6, 3}},
    };
    for (const tcase &t : cases) {
        SCOPED_TRACE(::testing::PrintToString(t.corners));
        zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
        // Neighbouring points are at least 3 apart, far beyond the welding size, so only the
        // repeated indices in the table can change a face.
        for (int i = 0; i < 7; i++)
            zu_obj3d_insertpoint(o, (float)(i * 3), (float)(i * i), 0.0f);
        // A sound face in front keeps the mesh from becoming empty and puts the tested face at
        // index 1.
        addface(o, {0, 1, 2});
        addface(o, t.corners);
        zu_obj3d_weld(o);
        std::vector<std::array<float, 3>> want;
        for (int p : t.after)
            want.push_back({(float)(p * 3), (float)(p * p), 0.0f});
        auto got = facepositions(o);
        ASSERT_EQ(got.size(), t.after.empty() ? 1u : 2u);
        if (!t.after.empty()) {
            EXPECT_EQ(got[1], want);
        }
        freescene();
        makescene();
    }
}

TEST_F(Obj3dEditTest, WeldMatchesTheAllPairsOracle)
{
    for (unsigned seed = 1; seed <= 20; seed++) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> grid(0, 12);
        // Two sizes cut the 0.6 grid differently: a diagonal step in x and y is about 0.85, which
        // joins at 1.0 but not at 0.75. The z steps of exactly 1.0 lie right on the larger size.
        float w = seed % 2 ? 1.0f : 0.75f;
        ptr_teng3d.weldingsize = w;
        zu_tobj3d *o = newobject(1.0f, 2.0f, 3.0f);
        tshadow s;
        // Points on a coarse grid, some repeated and some nudged inside or
        // outside the size, so that chains of close points form.
        int np = 60 + (int)(seed * 7);
        for (int i = 0; i < np; i++) {
            std::array<float, 3> q = {(float)grid(rng) * 0.6f, (float)grid(rng) * 0.6f, (float)(grid(rng) % 3)};
            // Every third mesh is flat, lying in a plane of x.
            if (seed % 3 == 0) q[0] = 4.0f;
            // Four draws of thirteen repeat an earlier point exactly, so the weld meets true
            // duplicates as well as near ones.
            if (i > 0 && grid(rng) < 4) q = s.point[(size_t)std::uniform_int_distribution<int>(0, i - 1)(rng)];
            zu_obj3d_insertpoint(o, q[0], q[1], q[2]);
            s.point.push_back(q);
        }
        for (int f = 0; f < np / 2; f++) {
            int k = 3 + grid(rng) % 3;
            std::vector<int> c;
            // Points are drawn freely, so a face may name one twice even before the weld.
            for (int j = 0; j < k; j++)
                c.push_back(std::uniform_int_distribution<int>(0, np - 1)(rng));
            addface(o, c);
            tagface(o, o->nbface - 1, s);
        }
        toracle want = weldoracle(s.point, s.face, w);
        zu_obj3d_weld(o);
        checkwelded(o, w);
        EXPECT_EQ(o->nbpoint, want.points);
        EXPECT_EQ(facepositions(o), want.faces);
        EXPECT_EQ(facetags(o), want.tags);
        // The checks above include EXPECTs, which do not stop the test, so any failure ends the
        // loop at the first bad seed.
        if (HasFailure()) return;
    }
}

TEST_F(Obj3dEditTest, WeldRebuildsNormalsAndMorphDataOfWhatStays)
{
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = sidedcube(*this, 0.0f, 0.0f, 0.0f);
    std::vector<std::vector<std::array<float, 3>>> morph(2);
    // Each frame stretches x by its own factor, 10 becoming 20 and 30, so the check below can tell
    // whether a kept point still has its own entry in the right frame.
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 24; i++)
            morph[(size_t)f].push_back({o->point[3 * i] * (float)(f + 2), o->point[3 * i + 1], o->point[3 * i + 2]});
    setmorph(o, morph);
    zu_obj3d_makenormpts(o);
    zu_obj3d_weld(o);
    ASSERT_EQ(o->nbpoint, 8);
    EXPECT_EQ(o->nbnormal, 8);
    EXPECT_EQ(o->nbmorphpoint, 16);
    EXPECT_EQ(o->nbmorphnormal, 16);
    for (int f = 0; f < 2; f++)
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(o->morphpoint[3 * (8 * f + i)], o->point[3 * i] * (float)(f + 2));
    // A cube corner's normal points out along the diagonal.
    for (int i = 0; i < 8; i++) {
        float centre[3] = {5.0f, 5.0f, 5.0f}, dot = 0.0f;
        for (int a = 0; a < 3; a++)
            dot += o->normal[3 * i + a] * (o->point[3 * i + a] - centre[a]);
        // A unit normal along the diagonal gives 5 times the square root of 3, about 8.66, while
        // the normal of a single side would give 5. The absolute value is taken because the sides
        // are wound to face inwards.
        EXPECT_GT(std::fabs(dot), 8.0f);
    }
}

TEST_F(Obj3dEditTest, SnapMovesTheSecondObjectsPointsOntoTheFirsts)
{
    ptr_teng3d.weldingsize = 1.0f;
    zu_tobj3d *a = newobject(10.0f, 0.0f, 0.0f);
    zu_obj3d_insertpoint(a, 0.0f, 0.0f, 0.0f);
    zu_obj3d_insertpoint(a, 5.0f, 0.0f, 0.0f);
    zu_tobj3d *b = newobject(0.0f, 0.0f, 0.0f);
    a = object(0);
    zu_obj3d_insertpoint(b, 10.5f, 0.25f, 0.0f); // 0.56 from a's first point
    zu_obj3d_insertpoint(b, 15.0f, 1.0f, 0.0f);  // 1.0 from a's second: stays
    zu_obj3d_insertpoint(b, 30.0f, 0.0f, 0.0f);
    zu_obj3d_snapobj3d(a, b);
    // Distances are measured in the scene: the first object's points lie at x = 10 and 15 there.
    // The snapped point is stored relative to its own object, which stands at 0.
    EXPECT_EQ(b->point[0], 10.0f);
    EXPECT_EQ(b->point[1], 0.0f);
    EXPECT_EQ(b->point[3], 15.0f);
    EXPECT_EQ(b->point[4], 1.0f);
    EXPECT_EQ(b->point[6], 30.0f);
    EXPECT_EQ(a->point[0], 0.0f);
    // Snapping an object to itself, or to none, has to leave its points alone.
    zu_obj3d_snapobj3d(b, b);
    zu_obj3d_snapobj3d(nullptr, b);
    EXPECT_EQ(b->point[3], 15.0f);
}

TEST_F(Obj3dEditTest, CenterPivotYKeepsEveryPointInPlace)
{
    zu_tobj3d *o = sidedcube(*this, 10.0f, 20.0f, 30.0f, 1.0f);
    std::vector<std::vector<std::array<float, 3>>> before = facepositions(o, true);
    // The pivot goes to the middle in x and z but to the largest y, 21 here. The points shift the
    // opposite way, so their places in the scene stay the same up to rounding.
    zu_obj3d_centerpivoty(o);
    EXPECT_FLOAT_EQ(o->pos[0], 10.5f);
    EXPECT_FLOAT_EQ(o->pos[1], 21.0f);
    EXPECT_FLOAT_EQ(o->pos[2], 30.5f);
    auto after = facepositions(o, true);
    for (size_t f = 0; f < before.size(); f++)
        for (size_t c = 0; c < before[f].size(); c++)
            for (int a = 0; a < 3; a++)
                EXPECT_NEAR(after[f][c][(size_t)a], before[f][c][(size_t)a], 1e-5f);
    zu_obj3d_centerpivot(o);
    EXPECT_FLOAT_EQ(o->pos[1], 20.5f);
}

TEST_F(Obj3dEditTest, SphereBoxScaleAndPivotFollowTheirDefinitions)
{
    zu_tobj3d *o = newobject(1.0f, 1.0f, 1.0f);
    zu_obj3d_insertpoint(o, -1.0f, 0.0f, 2.0f);
    zu_obj3d_insertpoint(o, 1.0f, 4.0f, 6.0f);
    std::vector<std::vector<std::array<float, 3>>> morph = {{{0.0f, 1.0f, 3.0f}, {0.0f, -2.0f, 3.0f}}};
    setmorph(o, morph);
    // Half extents (1, 3, 2): the morph point reaches y = -2.
    zu_obj3d_makesphere(o);
    // The root of 1 + 9 + 4; the sizes below are the same half extents plus 0.5 each.
    EXPECT_FLOAT_EQ(o->sphere, std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(o->spherepos[1], 1.0f);
    EXPECT_FLOAT_EQ(o->size[0], 1.5f);
    EXPECT_FLOAT_EQ(o->size[1], 3.5f);
    EXPECT_FLOAT_EQ(o->size[2], 2.5f);
    float box[6];
    // The box is in the scene, so the position of 1 is added, and it counts the morph points: the
    // lowest y is -2 + 1 = -1.
    zu_obj3d_calculatebox(o, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    const float want[6] = {0.0f, 2.0f, -1.0f, 5.0f, 3.0f, 7.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(box[i], want[i]) << i;
    zu_teng3dquatern key = {{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    // The object gets a heap copy of the key, not a pointer into this function's stack.
    zu_p32set(o->quatern, static_cast<zu_teng3dquatern *>(zu_mem_copyalloc(&key, sizeof key)));
    o->nbquatern = 1;
    // The first three cells of a key scale like a position while the last cell stays. The size is
    // scaled with its margin, 3.5 to 7; making it anew from the scaled points would give 6.5.
    zu_obj3d_scale(o, 2.0f);
    EXPECT_EQ(o->pos[0], 2.0f);
    EXPECT_EQ(o->point[4], 8.0f);
    EXPECT_EQ(o->morphpoint[4], -4.0f);
    EXPECT_EQ(o->quatern[0].cell[2], 6.0f);
    EXPECT_EQ(o->quatern[0].cell[6], 1.0f);
    EXPECT_FLOAT_EQ(o->sphere, 2.0f * std::sqrt(14.0f));
    EXPECT_FLOAT_EQ(o->size[1], 7.0f);
    // The object stood at 2, so moving the pivot to 0 adds 2 to its points, morph points and
    // sphere centre: 8 becomes 10, -4 becomes -2 and 2 becomes 4. The key is left as it was.
    zu_obj3d_changepivot(o, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(o->point[4], 10.0f);
    EXPECT_EQ(o->morphpoint[4], -2.0f);
    EXPECT_FLOAT_EQ(o->spherepos[1], 4.0f);
    EXPECT_EQ(o->quatern[0].cell[0], 2.0f);
    // No points: nothing moves and the box is zeros.
    zu_tobj3d *empty = newobject(3.0f, 3.0f, 3.0f);
    zu_obj3d_changepivot(empty, 0.0f, 0.0f, 0.0f);
    zu_obj3d_scale(empty, 2.0f);
    EXPECT_EQ(empty->pos[0], 3.0f);
    // Set to a value other than zero first, so that the zeros below prove the call wrote them.
    box[0] = box[1] = 9.0f;
    zu_obj3d_calculatebox(empty, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    EXPECT_EQ(box[0], 0.0f);
    EXPECT_EQ(box[1], 0.0f);
    zu_obj3d_calculatebox(nullptr, &box[0], &box[1], &box[2], &box[3], &box[4], &box[5]);
    EXPECT_EQ(box[5], 0.0f);
}

TEST_F(Obj3dEditTest, MakeSphereOfTheHalfExtentsOneTwoTwo)
{
    zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
    zu_obj3d_insertpoint(o, -1.0f, -2.0f, -2.0f);
    zu_obj3d_insertpoint(o, 1.0f, 2.0f, 2.0f);
    zu_obj3d_makesphere(o);
    // The root of 1 + 4 + 4 is exactly 3.
    EXPECT_FLOAT_EQ(o->sphere, 3.0f);
    EXPECT_FLOAT_EQ(o->size[0], 1.5f);
    EXPECT_FLOAT_EQ(o->size[1], 2.5f);
    EXPECT_FLOAT_EQ(o->size[2], 2.5f);
}

// The sphere is made from the box of the points and morph points taken one
// by one, a value replacing a bound only below (above) it: seeded sets with
// values that are not numbers, infinities and signed zeros at any place.
TEST_F(Obj3dEditTest, SphereBoxTakesPointsOneByOne)
{
    std::mt19937 rng(63);
    // Comparisons with NAN are false, so a NAN in the first point stays as the bound and one
    // anywhere later is passed over. Neither zero is below the other, so the one met first is
    // kept.
    const float odd[] = {NAN, INFINITY, -INFINITY, -0.0f, 0.0f, 1.0e30f};
    for (int trial = 0; trial < 300; trial++) {
        SCOPED_TRACE(trial);
        zu_tobj3d *o = newobject(0.0f, 0.0f, 0.0f);
        // Two trials in three use at most 6 points, which makes an odd value in the first point,
        // where it matters most, common.
        int n = 1 + (int)(rng() % (trial % 3 == 0 ? 40 : 6));
        std::vector<std::array<float, 3>> points((size_t)n);
        for (auto &p : points)
            for (float &v : p)
                v = rng() % 5 == 0 ? odd[rng() % 6] : (float)((int)(rng() % 2001) - 1000) * 0.37f;
        for (const auto &p : points)
            zu_obj3d_insertpoint(o, p[0], p[1], p[2]);
        std::vector<std::vector<std::array<float, 3>>> frames((size_t)(rng() % 3), points);
        // One coordinate of each morph point moves by up to 10 either way, so frames can widen the
        // box. There may be no frame at all.
        for (auto &frame : frames)
            for (auto &p : frame)
                p[rng() % 3] += (float)((int)(rng() % 21) - 10);
        setmorph(o, frames);
        // The plain walk.
        float lo[3], hi[3];
        for (int a = 0; a < 3; a++)
            lo[a] = hi[a] = points[0][(size_t)a];
        // The operands must stay in this order. A min or max that treats NAN or signed zeros
        // differently would give another box.
        auto take = [&](const std::array<float, 3> &p) {
            for (int a = 0; a < 3; a++) {
                if (p[(size_t)a] < lo[a]) lo[a] = p[(size_t)a];
                if (p[(size_t)a] > hi[a]) hi[a] = p[(size_t)a];
            }
        };
        // Points come before frames, and frames in order, because the first of two equal zeros
        // decides the sign.
        for (const auto &p : points)
            take(p);
        for (const auto &frame : frames)
            for (const auto &p : frame)
                take(p);
        zu_obj3d_makesphere(o);
        for (int a = 0; a < 3; a++) {
            float centre = (lo[a] + hi[a]) / 2.0f, size = (hi[a] - lo[a]) / 2.0f + 0.5f;
            // Compared by bits, since NAN is unequal to itself and -0.0 equals 0.0. Bounds of
            // minus and plus infinity, for example, have NAN as their centre.
            EXPECT_EQ(memcmp(&o->spherepos[a], &centre, sizeof centre), 0) << a << " " << o->spherepos[a];
            EXPECT_EQ(memcmp(&o->size[a], &size, sizeof size), 0) << a << " " << o->size[a];
        }
    }
}

// The bindings: out-arguments of the box come back into the script's
// variables; a null object is reported, except by the pivot moves, and
// smoothlight reports a null scene and a null object each.
class Obj3dEditScriptTest : public ZuWithWexTools<ZuObj3dTest> {
  protected:
    // Runs the lines as one script and returns the value its end statement gives.
    int32_t run(const std::vector<std::string> &lines) { return zu_testrunwexfile(lines); }
};

TEST_F(Obj3dEditScriptTest, ScriptWeldsAndReadsTheBoxBack)
{
    ptr_teng3d.weldingsize = 0.5f;
    zu_tobj3d *o = sidedcube(*this, 1.0f, 2.0f, 3.0f);
    // The script receives the object as a plain number in a long, made from its 32-bit address.
    std::string address = std::to_string(zu_addr32(o));
    int32_t n =
        run({"dim o,long", "dim n,int", "dim x0,float", "dim x1,float", "dim y0,float", "dim y1,float", "dim z0,float",
             "dim z1,float", "o = " + address, "zu_obj3d_weld o", "zu_obj3d_calculatebox o, x0, x1, y0, y1, z0, z1",
             "zu_wextools_printfloat \"string::x0\", x0", "zu_wextools_printfloat \"string::z1\", z1",
             "n = zu_obj3d_getnbface(o) * 100 + zu_obj3d_getnbpoint(o)", "end n"});
    // Six faces times 100 plus eight points, so one number carries both counts.
    EXPECT_EQ(n, 608);
    // Taken before the expected lines are printed, as those become the last two. Printing them
    // with the same function keeps the test independent of the number format; x0 is 1 + 0 and z1
    // is 3 + 10.
    std::vector<std::string> printed = zu_test_consollines(2);
    zu_wextools_printfloat("x0", 1.0f);
    zu_wextools_printfloat("z1", 13.0f);
    EXPECT_EQ(printed, zu_test_consollines(2));
}

TEST_F(Obj3dEditScriptTest, NullObjectsAreReportedButByThePivotMoves)
{
    // A marker line: if it is still the last one after the script, the three pivot moves have
    // printed nothing.
    zu_winbox_printconsol("-");
    run({"dim n,int", "zu_obj3d_changepivot 0, 1.0, 2.0, 3.0", "zu_obj3d_centerpivot 0", "zu_obj3d_centerpivoty 0",
         "n = 1", "end n"});
    EXPECT_EQ(zu_test_consollines(1)[0], "-");
    run({"dim n,int", "zu_obj3d_smoothlight 0, 0", "n = 1", "end n"});
    std::vector<std::string> lines = zu_test_consollines(40);
    int reports = 0;
    for (const std::string &l : lines)
        reports += l == "Wex execution error detected:";
    // One report for the null scene and one for the null object, so the first does not keep the
    // second from being checked.
    EXPECT_EQ(reports, 2);
}

} // namespace
