// 3D math of the pipeline: tables regenerated from libm, matrices and
// quaternions against textbook products in double, splines against a
// textbook clamped spline, worked examples.
#include "zu_test.h"

#include "zu_eng3d.h"

#include <cmath>
#include <cstring>

namespace {

using Eng3dMathTest = ZuDriverTest;

const double PI = 3.14159265358979323846;

// 8192 units make a full turn, and the mask folds negative and large angles into one turn first:
// -2048 becomes 6144, three quarters of a turn.
double rad(int a) { return 2.0 * PI * (a & 8191) / 8192.0; }

struct m3d {
    double c[9];
};

// Row-major product p x q. Points are transformed as columns, so in mul(p, q) the right factor q
// acts first.
m3d mul(const m3d &p, const m3d &q)
{
    m3d r;
    for (int i = 0; i < 3; i++)
        for (int k = 0; k < 3; k++)
            r.c[3 * i + k] = p.c[3 * i] * q.c[k] + p.c[3 * i + 1] * q.c[3 + k] + p.c[3 * i + 2] * q.c[6 + k];
    return r;
}

// Elementary rotations as the engine defines them (y down).
m3d rx(int a)
{
    double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}
m3d ry(int a)
{
    double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{c, 0, -s, 0, 1, 0, s, 0, c}};
}
m3d rz(int a)
{
    double c = std::cos(rad(a)), s = std::sin(rad(a));
    return {{c, s, 0, -s, c, 0, 0, 0, 1}};
}

void expectnear(const float *m, const m3d &d, double eps, const char *what)
{
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(m[i], d.c[i], eps) << what << " cell " << i;
}

// Shortest distance between two angles on the circle of 8192 units: 8190 and 2 differ by 8188
// after the mask, which folds back to 4.
int wrapdiff(int a, int b)
{
    int d = (a - b) & 8191;
    return d > 4096 ? 8192 - d : d;
}

TEST_F(Eng3dMathTest, TablesFollowTheirRules)
{
    const double units = 8192.0 / (2.0 * PI);
    // The float sine, cosine and tangent tables hold values rounded to six decimals. Rounding in
    // double and narrowing last gives the same float, so equality can be exact.
    auto r6 = [](double v) { return (float)(std::round(v * 1e6) / 1e6); };
    for (int i = 0; i < 8192; i++) {
        ASSERT_EQ(zu_eng3d_fcos[i], r6(std::cos(2 * PI * i / 8192))) << i;
        ASSERT_EQ(zu_eng3d_fsin[i], r6(std::sin(2 * PI * i / 8192))) << i;
    }
    // Entry i holds the tangent of i - 2048 units, so index 2048 is angle 0. The loop starts at 1
    // because entry 0 sits on the pole at -2048.
    for (int i = 1; i < 4096; i++)
        ASSERT_EQ(zu_eng3d_ftan[i], r6(std::tan(2 * PI * (i - 2048) / 8192))) << i;
    // Integer tables: one unit allowed where the value sits on a boundary.
    auto near = [](int32_t got, double exact) { return std::fabs(got - exact) <= 1.0; };
    for (int i = 0; i <= 4096; i++) {
        ASSERT_TRUE(near(zu_eng3d_arcsin[i], std::trunc(std::asin(i / 2048.0 - 1) * units))) << i;
        ASSERT_TRUE(near(zu_eng3d_arccos[i], std::trunc(std::acos(i / 2048.0 - 1) * units))) << i;
    }
    for (int i = 0; i <= 2048; i++)
        ASSERT_TRUE(near(zu_eng3d_arctan1[i], std::round(std::atan(i / 2048.0) * units)));
    // The arctangent is split by range: the first table covers 0..1 in steps of 1/2048, this one
    // 1..16 in steps of 1/64 (960 / 64 = 15), and the third 16..1024 in steps of 3.9375 (256 *
    // 3.9375 = 1008).
    for (int i = 0; i <= 960; i++)
        ASSERT_TRUE(near(zu_eng3d_arctan2[i], std::trunc(std::atan(1 + i / 64.0) * units)));
    for (int i = 0; i <= 256; i++) {
        ASSERT_TRUE(near(zu_eng3d_arctan3[i], std::trunc(std::atan(16 + i * 3.9375) * units)));
        ASSERT_EQ(zu_eng3d_sqrt1[i], (float)std::sqrt(i * 256.0));
    }
    EXPECT_EQ(zu_eng3d_fsin[1], 0.000767f);
    EXPECT_EQ(zu_eng3d_fcos[1], 1.0f);
    EXPECT_EQ(zu_eng3d_arctan1[2048], 1024);
    EXPECT_EQ(zu_eng3d_arcsin[0], -2048);
    EXPECT_EQ(zu_eng3d_arccos[0], 4096);
}

TEST_F(Eng3dMathTest, LookupsAndConversions)
{
    EXPECT_EQ(zu_eng3d_getfcos(-2048), 0.0f);
    EXPECT_EQ(zu_eng3d_getfsin(8192 + 2048), 1.0f);
    // At a quarter turn the lookup gives a huge negative finite number, not infinity; one unit
    // earlier it is still positive, about 1303.8. Callers cannot rely on the sign at the pole.
    EXPECT_EQ(zu_eng3d_getftan(2048), -1.6331778e16f);
    EXPECT_NEAR(zu_eng3d_getftan(2047), 1303.8, 0.1);
    EXPECT_EQ(zu_eng3d_getftan(0), 0.0f);
    EXPECT_EQ(zu_eng3d_getftan(1024), 1.0f);

    // An arcsine input of 2 is treated as 1, and slopes past the table's end at 1024 give 2047,
    // one short of a quarter turn, with the sign kept. NaN must also give 2047. Table values
    // truncate: atan(16) is 1966.6 units and gives 1966.
    const struct {
        int (*f)(float);
        float x;
        int expected;
    } angles[] = {
        {zu_eng3d_getarcsin, 1.0f, 2048},    {zu_eng3d_getarcsin, 2.0f, 2048},      {zu_eng3d_getarcsin, -1.0f, -2048},
        {zu_eng3d_getarccos, -1.0f, 4096},   {zu_eng3d_getarccos, 1.0f, 0},         {zu_eng3d_getarccos, 0.0f, 2048},
        {zu_eng3d_getarctan, 1.0f, 1024},    {zu_eng3d_getarctan, 16.0f, 1966},     {zu_eng3d_getarctan, 1024.0f, 2046},
        {zu_eng3d_getarctan, 5000.0f, 2047}, {zu_eng3d_getarctan, -5000.0f, -2047}, {zu_eng3d_getarctan, NAN, 2047},
    };
    for (const auto &c : angles)
        EXPECT_EQ(c.f(c.x), c.expected) << c.x;
    // The steep ends interpolate: close to the exact arcsine.
    for (float x : {-0.95f, -0.9f, 0.93f, 0.97f}) {
        EXPECT_NEAR(zu_eng3d_getarcsin(x), std::asin(x) * 8192 / (2 * PI), 2.0) << x;
        EXPECT_NEAR(zu_eng3d_getarccos(x), std::acos(x) * 8192 / (2 * PI), 2.0) << x;
    }

    // The fast root trades accuracy for a lookup. Here 0.5 comes back unchanged; 300 falls into
    // step 1 of 256, whose root is 16 where the true one is 17.3; negative input gives 0.
    EXPECT_EQ(zu_eng3d_fastsqrt(0.5f), 0.5f);
    EXPECT_EQ(zu_eng3d_fastsqrt(300.0f), 16.0f);
    EXPECT_EQ(zu_eng3d_fastsqrt(-4.0f), 0.0f);
    EXPECT_EQ(zu_eng3d_fastsqrt(100000.0f), 256.0f); // sqrt2[1]
    EXPECT_NEAR(zu_eng3d_fastsqrt(1e10f), 1e5f, 1.0f);
    // The remainder takes the range of the divisor, so -1 modulo 4 is 3, where fmod would give -1.
    EXPECT_EQ(zu_eng3d_fastmodulo(-1.0f, 4.0f), 3.0f);
    EXPECT_EQ(zu_eng3d_fastmodulo(5.0f, 4.0f), 1.0f);
    // Outside the 16-bit fraction any value will do, but no trap.
    for (float b : {0.0f, -0.0f, 1e-30f, NAN})
        for (float a : {1.0f, 0.0f, 1e30f, -1e30f, NAN})
            (void)zu_eng3d_fastmodulo(a, b);
    (void)zu_eng3d_fastmodulo(1e30f, 1.0f);

    // The conversion is fps * 65536 / 1000: 25 gives 1638.4, truncated to 1638, and the way back,
    // 24.99, truncates to 24. A round trip can therefore lose one frame per second.
    EXPECT_EQ(zu_eng3d_convertfpstoanimation(25), 1638);
    EXPECT_EQ(zu_eng3d_convertanimationtofps(1638), 24);
    EXPECT_EQ(zu_eng3d_convertanimationtofps(-65536), -1000);
    (void)zu_eng3d_convertfpstoanimation(40000);
    (void)zu_eng3d_convertanimationtofps(INT32_MAX);
    // The smallest int has no positive counterpart in 32 bits, so it comes back negative; callers
    // must not assume a result of at least 0.
    EXPECT_EQ(zu_eng3d_iabsolute(INT32_MIN), INT32_MIN);
    EXPECT_EQ(zu_eng3d_iabsolute(-7), 7);
    EXPECT_EQ(zu_eng3d_fabsolute(-0.0f), 0.0f);
    // The way to degrees wraps into one turn: -2048 becomes 6144 and then 270. Degrees to units
    // keeps the sign and extra turns, so 720 gives 16384, and a value too large for an int stops
    // at INT32_MAX.
    EXPECT_EQ(zu_eng3d_angtodeg(-2048), 270.0f);
    EXPECT_EQ(zu_eng3d_degtoang(-90.0f), -2048);
    EXPECT_EQ(zu_eng3d_degtoang(720.0f), 16384);
    EXPECT_FLOAT_EQ(zu_eng3d_angtorad(4096), 3.1415927f);
    EXPECT_EQ(zu_eng3d_radtoang(-6.2831855f), -8192);
    EXPECT_EQ(zu_eng3d_degtoang(1e30f), INT32_MAX);
    EXPECT_FLOAT_EQ(zu_eng3d_degtorad(180.0f), 3.1415927f);
    EXPECT_FLOAT_EQ(zu_eng3d_radtodeg(3.1415927f), 180.0f);
}

TEST_F(Eng3dMathTest, ElementaryRotationsAndEulerForms)
{
    zu_teng3dmatrix id, m;
    zu_eng3d_matrixsetidentity(&id);
    zu_eng3d_rotatezmatrix(&id, &m, 2048);
    expectnear(m.cell, {{0, 1, 0, -1, 0, 0, 0, 0, 1}}, 1e-6, "Rz(2048)");
    float x, y, z;
    zu_eng3d_transform3d(&m, 1, 0, 0, &x, &y, &z);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);

    // out = m x R: the new rotation applies first.
    zu_teng3dmatrix a, out;
    // In the yzx form x acts first, then z, then y. Each extra rotation below multiplies on the
    // right and so acts before all three.
    zu_eng3d_angletomatrixyzx(&a, 300, -700, 1200);
    zu_eng3d_rotatexmatrix(&a, &out, 500);
    expectnear(out.cell, mul(mul(mul(ry(-700), rz(1200)), rx(300)), rx(500)), 1e-5, "m x Rx");
    zu_eng3d_rotateymatrix(&a, &out, -900);
    expectnear(out.cell, mul(mul(mul(ry(-700), rz(1200)), rx(300)), ry(-900)), 1e-5, "m x Ry");

    const int cases[][3] = {{0, 0, 0}, {100, 200, 300}, {-1500, 2500, 700}, {2047, -2047, 1024}, {8000, 4100, -3000}};
    for (const auto &c : cases) {
        int ax = c[0], ay = c[1], az = c[2];
        zu_eng3d_angletomatrixxzy(&m, ax, ay, az);
        // The xzy form turns y by 4096 - ay, reversed and offset by half a turn. Three zero angles
        // therefore give diag(-1, 1, -1), a view down -z, and not the identity.
        expectnear(m.cell, mul(mul(rx(ax), rz(az)), ry(4096 - ay)), 1e-5, "xzy");
        zu_eng3d_angletomatrixyzx(&m, ax, ay, az);
        expectnear(m.cell, mul(mul(ry(ay), rz(az)), rx(ax)), 1e-5, "yzx");
        zu_eng3d_angletomatrixzxy(&m, ax, ay, az);
        expectnear(m.cell, mul(mul(ry(ay), rx(ax)), rz(az)), 1e-5, "zxy");
        zu_eng3d_rotatepoint3d(1, 2, 3, ax, ay, az, &x, &y, &z);
        // Rotating a point directly uses yet another order: x first, then y, then z. None of the
        // three matrix builders above can stand in for it.
        m3d r = mul(mul(rz(az), ry(ay)), rx(ax));
        EXPECT_NEAR(x, r.c[0] + 2 * r.c[1] + 3 * r.c[2], 1e-4);
        EXPECT_NEAR(y, r.c[3] + 2 * r.c[4] + 3 * r.c[5], 1e-4);
        EXPECT_NEAR(z, r.c[6] + 2 * r.c[7] + 3 * r.c[8], 1e-4);
    }
    zu_eng3d_angletomatrixxzy(&m, 0, 0, 0);
    expectnear(m.cell, {{-1, 0, 0, 0, 1, 0, 0, 0, -1}}, 1e-6, "xzy of zero");
    EXPECT_EQ(zu_eng3d_angletomatrixyzx(nullptr, 1, 2, 3), nullptr);
}

TEST_F(Eng3dMathTest, MatrixToAnglesRoundTrips)
{
    typedef zu_teng3dmatrix *(*build)(zu_teng3dmatrix *, int, int, int);
    typedef int (*read)(zu_teng3dmatrix *, int32_t *, int32_t *, int32_t *);
    const struct {
        build to;
        read back;
        int middle; // which angle the arcsine gives: 0 x, 2 z
    } forms[] = {{zu_eng3d_angletomatrixxzy, zu_eng3d_matrixtoanglexzy, 2},
                 {zu_eng3d_angletomatrixyzx, zu_eng3d_matrixtoangleyzx, 2},
                 {zu_eng3d_angletomatrixzxy, zu_eng3d_matrixtoanglezxy, 0}};
    // Moderate angles: the ratios stay within -1..1 and one unit is the
    // table's resolution; steeper ones may lose up to about twenty.
    const int moderate[][3] = {{100, 200, 300}, {-900, 500, -1000}, {1000, -1000, 800}, {0, 0, 0}};
    const int steep[][3] = {{1900, -1800, 1500}, {-2000, 2040, -1700}};
    for (const auto &f : forms) {
        // Pass 0 walks the moderate rows, pass 1 the steep ones. n repeats the row counts of the
        // two arrays and must follow when rows are added.
        for (int pass = 0; pass < 2; pass++) {
            int n = pass == 0 ? 4 : 2;
            for (int i = 0; i < n; i++) {
                const int *c = pass == 0 ? moderate[i] : steep[i];
                zu_teng3dmatrix m;
                f.to(&m, c[0], c[1], c[2]);
                int32_t a[3];
                f.back(&m, &a[0], &a[1], &a[2]);
                int tolerance = pass == 0 ? 1 : 24;
                for (int k = 0; k < 3; k++)
                    EXPECT_LE(wrapdiff(a[k], c[k]), tolerance)
                        << "angle " << k << " of " << c[0] << "," << c[1] << "," << c[2];
            }
        }
    }
    // At a pole the remaining turn is carried by one angle.
    zu_teng3dmatrix m, r;
    // With z at -2048 the x and y turns share one axis and only their combination is defined: 100
    // + 200 = 300 is reported in ax and ay is set to 0. Rebuilding the matrix from the reported
    // angles shows that the rotation is kept.
    zu_eng3d_angletomatrixyzx(&m, 100, 200, -2048);
    int32_t ax, ay, az;
    zu_eng3d_matrixtoangleyzx(&m, &ax, &ay, &az);
    EXPECT_NEAR(ax, 300, 1);
    EXPECT_EQ(ay, 0);
    EXPECT_EQ(az, -2048);
    zu_eng3d_angletomatrixyzx(&r, ax, ay, az);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(r.cell[i], m.cell[i], 2e-3);
    // The outputs start at 5, so the zeros below show that they are still written when the matrix
    // is null.
    ax = ay = az = 5;
    zu_eng3d_matrixtoanglezxy(nullptr, &ax, &ay, &az);
    EXPECT_EQ(ax | ay | az, 0);
}

TEST_F(Eng3dMathTest, InverseTimesMatrixIsIdentity)
{
    const float samples[][9] = {
        {2, 1, 0, -1, 3, 2, 0.5f, 0, 4}, {0, 1, 0, 0, 0, 1, 1, 0, 0}, {1e3f, 2, 3, 4, 5e-2f, 6, 7, 8, 9}};
    for (const auto &s : samples) {
        zu_teng3dmatrix m, inv, p;
        memcpy(m.cell, s, sizeof s);
        inv = m;
        EXPECT_EQ(zu_eng3d_invertmatrix(&inv), &inv);
        zu_eng3d_mulmatrix(&inv, &m, &p); // m x inv
        for (int i = 0; i < 9; i++)
            EXPECT_NEAR(p.cell[i], i % 4 == 0 ? 1.0 : 0.0, 1e-4);
    }
    // A product into one of its own factors still gives the product.
    zu_teng3dmatrix a, b, ab, self;
    zu_eng3d_angletomatrixyzx(&a, 100, 200, 300);
    zu_eng3d_angletomatrixzxy(&b, -400, 500, 600);
    zu_eng3d_mulmatrix(&a, &b, &ab);
    self = a;
    zu_eng3d_mulmatrix(&self, &b, &self);
    EXPECT_EQ(memcmp(self.cell, ab.cell, sizeof ab.cell), 0);
    self = a;
    zu_eng3d_rotatexmatrix(&self, &self, 700);
    zu_eng3d_rotatexmatrix(&a, &ab, 700);
    EXPECT_EQ(memcmp(self.cell, ab.cell, sizeof ab.cell), 0);
    // Singular blocks become the identity.
    zu_teng3dmatrix z = {{1, 2, 3, 0, 0, 0, 4, 5, 6}};
    zu_eng3d_invertmatrix(&z);
    expectnear(z.cell, {{1, 0, 0, 0, 1, 0, 0, 0, 1}}, 0, "singular");
    zu_teng3dmatrix t = {{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    zu_eng3d_transposmatrix(&t);
    expectnear(t.cell, {{1, 4, 7, 2, 5, 8, 3, 6, 9}}, 0, "transpose");

    // Affine 4x4: the inverse in both orders.
    zu_teng3dmatrix4 m4, i4, p4;
    zu_eng3d_angletomatrix4zxy(&m4, 700, -300, 1500);
    zu_eng3d_setmatrix4pos(&m4, 10, -20, 30);
    m4.cell[0] *= 2.0f;
    i4 = m4;
    zu_eng3d_invertmatrix4(&i4);
    for (int order = 0; order < 2; order++) {
        zu_eng3d_mulmatrix4(order ? &m4 : &i4, order ? &i4 : &m4, &p4);
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(p4.cell[i], i % 5 == 0 ? 1.0 : 0.0, 1e-4) << order << " " << i;
    }
    // The 3x3 block is all zero and so singular: it becomes the identity, the position 5, 6, 7
    // stays as it is without being negated, and cell 15 goes from 3 back to 1.
    zu_teng3dmatrix4 zero = {};
    zu_eng3d_setmatrix4pos(&zero, 5, 6, 7);
    zero.cell[15] = 3.0f;
    zu_eng3d_invertmatrix4(&zero);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    EXPECT_EQ(memcmp(zero.cell, expected, sizeof expected), 0);
}

TEST_F(Eng3dMathTest, Matrix4Operations)
{
    zu_teng3dmatrix4 id, t, r, a, b, p;
    zu_eng3d_matrix4setidentity(&id);
    zu_eng3d_translatematrix4(&id, &t, 1, 2, 3);
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    EXPECT_EQ(memcmp(t.cell, expected, sizeof expected), 0);
    float x, y, z, d;
    zu_eng3d_matrix4transform3d(&t, 0, 0, 0, &x, &y, &z);
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 2.0f);
    EXPECT_EQ(z, 3.0f);
    r = t;
    zu_eng3d_invertmatrix4(&r);
    EXPECT_EQ(r.cell[12], -1.0f);
    EXPECT_EQ(r.cell[13], -2.0f);
    EXPECT_EQ(r.cell[14], -3.0f);

    // The full product: out = b x a, against double.
    for (int i = 0; i < 16; i++)
        a.cell[i] = (float)(i * 7 % 11) - 5.0f, b.cell[i] = (float)(i * 5 % 13) * 0.5f - 3.0f;
    zu_eng3d_mulmatrix4(&a, &b, &p);
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < 4; k++) {
            double s = 0;
            for (int j = 0; j < 4; j++)
                s += (double)b.cell[4 * i + j] * a.cell[4 * j + k];
            EXPECT_NEAR(p.cell[4 * i + k], s, 1e-4);
        }
    zu_eng3d_mulmatrix4(&a, nullptr, &p); // nothing, no crash
    zu_eng3d_matrixtomatrix4(1, 2, 3, nullptr, &p);

    ptr_teng3d.genericfov = 0.01f;
    // Depth 0.25 is clamped to 1 for the factor, d = 1 * 0.01, while z is returned unclamped. x is
    // 3 / 0.01 = 300 with no screen centre added.
    zu_eng3d_matrix4transform2d(&id, 3, 4, 0.25f, &x, &y, &z, &d);
    EXPECT_EQ(d, 0.01f);
    EXPECT_EQ(z, 0.25f);
    EXPECT_EQ(x, 3.0f / 0.01f);
    EXPECT_EQ(zu_eng3d_matrix4getcell(&id, 16), 0.0f);
    EXPECT_EQ(zu_eng3d_matrix4getcell(&id, -1), 0.0f);

    // Quaternion into a 4x4 leaves cells 3, 7, 11; the 3x3 round trip.
    zu_teng3dquatern q = {{4, 5, 6, 0, 0, 0, 1}};
    for (float &c : p.cell)
        c = 9.0f;
    zu_eng3d_quaterntomatrix4(&q, &p);
    EXPECT_EQ(p.cell[3], 9.0f);
    EXPECT_EQ(p.cell[7], 9.0f);
    EXPECT_EQ(p.cell[11], 9.0f);
    EXPECT_EQ(p.cell[12], 4.0f);
    EXPECT_EQ(p.cell[0], 1.0f);
    EXPECT_EQ(p.cell[15], 1.0f);
    zu_teng3dmatrix m3;
    zu_eng3d_angletomatrixzxy(&m3, 100, 200, 300);
    zu_eng3d_matrixtomatrix4(7, 8, 9, &m3, &p);
    zu_teng3dmatrix back;
    zu_eng3d_matrix4tomatrix(&p, &x, &y, &z, &back);
    EXPECT_EQ(memcmp(back.cell, m3.cell, sizeof m3.cell), 0);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(p.cell[15], 1.0f);
    EXPECT_EQ(p.cell[3], 0.0f);
    int32_t ax, ay, az;
    zu_eng3d_matrix4toanglezxy(&p, &ax, &ay, &az);
    EXPECT_NEAR(ax, 100, 1);
    EXPECT_NEAR(ay, 200, 1);
    EXPECT_NEAR(az, 300, 1);
    zu_eng3d_getmatrix4pos(nullptr, &x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
}

TEST_F(Eng3dMathTest, QuaternionsAgainstMatrices)
{
    zu_teng3dquatern q, r, prod;
    zu_teng3dmatrix m, n;
    // All angles are even because the conversion works on half angles in whole units; an odd one
    // would lose its last unit, as checked further down.
    const int even[][3] = {{0, 0, 0}, {200, 400, 600}, {-1000, 2048, 300}, {4000, -3000, 1500}};
    for (const auto &c : even) {
        zu_eng3d_angletoquatern(&q, c[0], c[1], c[2]);
        zu_eng3d_quaterntomatrix(&q, &m);
        expectnear(m.cell, mul(mul(rz(c[2]), ry(c[1])), rx(c[0])), 2e-5, "Rz Ry Rx");
        // Back from the matrix: the conjugate.
        zu_eng3d_matrixtoquatern(&m, &r);
        // q and -q describe the same rotation, so the sign is taken from the scalar parts before
        // the cells are compared.
        double sign = (r.cell[6] * q.cell[6] >= 0) ? 1 : -1;
        EXPECT_NEAR(r.cell[3], -sign * q.cell[3], 1e-4);
        EXPECT_NEAR(r.cell[4], -sign * q.cell[4], 1e-4);
        EXPECT_NEAR(r.cell[5], -sign * q.cell[5], 1e-4);
        EXPECT_NEAR(r.cell[6], sign * q.cell[6], 1e-4);
    }
    // The matrix of a product is M(b) M(a).
    zu_eng3d_angletoquatern(&q, 300, -500, 900);
    zu_eng3d_angletoquatern(&r, -1200, 700, 100);
    zu_eng3d_quaternsetpos(&prod, 1, 2, 3);
    zu_eng3d_mulquatern(&q, &r, &prod);
    float px, py, pz;
    zu_eng3d_quaterngetpos(&prod, &px, &py, &pz);
    EXPECT_EQ(px + py + pz, 6.0f);
    zu_teng3dmatrix ma, mb, mab, expected;
    zu_eng3d_quaterntomatrix(&q, &ma);
    zu_eng3d_quaterntomatrix(&r, &mb);
    zu_eng3d_quaterntomatrix(&prod, &mab);
    // mulmatrix takes the left factor second, so this is mb x ma, the same order as the quaternion
    // product.
    zu_eng3d_mulmatrix(&ma, &mb, &expected);
    for (int i = 0; i < 9; i++)
        EXPECT_NEAR(mab.cell[i], expected.cell[i], 1e-5);

    zu_eng3d_angletoquatern(&q, 0, 0, 2048);
    EXPECT_NEAR(q.cell[5], 0.707107, 1e-6);
    EXPECT_NEAR(q.cell[6], 0.707107, 1e-6);
    EXPECT_EQ(q.cell[3], 0.0f);
    EXPECT_EQ(q.cell[4], 0.0f);
    zu_eng3d_angletoquatern(&q, 0, 0, 1); // odd angles lose their last unit
    EXPECT_EQ(q.cell[5], 0.0f);
    EXPECT_EQ(q.cell[6], 1.0f);
    zu_eng3d_matrixsetidentity(&n);
    zu_eng3d_matrixtoquatern(&n, &q);
    EXPECT_EQ(q.cell[3] + q.cell[4] + q.cell[5], 0.0f);
    EXPECT_EQ(q.cell[6], 1.0f);
    zu_teng3dmatrix id;
    zu_eng3d_matrixsetidentity(&id);
    zu_eng3d_rotatezmatrix(&id, &n, 2048);
    zu_eng3d_matrixtoquatern(&n, &q);
    // The same quarter turn about z gave +0.707107 from the angles above; coming from the matrix
    // the vector part has the opposite sign, the conjugate.
    EXPECT_NEAR(q.cell[5], -0.707107, 1e-6);
    EXPECT_NEAR(q.cell[6], 0.707107, 1e-6);
    // Not a rotation: any result, no trap.
    const zu_teng3dmatrix odd[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}}, {{-1, 0, 0, 0, -1, 0, 0, 0, -1}}, {{NAN, 0, 0, 0, 1, 0, 0, 0, 1}}};
    for (auto o : odd)
        zu_eng3d_matrixtoquatern(&o, &q);

    zu_teng3dquatern a = {{0, 0, 0, 8000, 0, 0, 0}}, b = {{10, 0, 0, 100, 0, 0, 0}}, o;
    // Here cells 3 to 5 hold angles, not a quaternion. The short way from 8000 to 100 crosses the
    // full turn, so b is changed in place to 100 + 8192 = 8292 and the midpoint is 8146.
    zu_eng3d_interpolquaternposang(&a, &b, &o, 0.5f);
    EXPECT_EQ(o.cell[3], 8146.0f);
    EXPECT_EQ(b.cell[3], 8292.0f);
    EXPECT_EQ(o.cell[0], 5.0f);
    zu_teng3dquatern u = {{0, 0, 0, 0, 0, 0, 1}}, v = {{0, 0, 0, 0, 0, 0, -1}};
    // The blend is linear, with no sign flip and no normalising: halfway between 1 and -1 is 0,
    // which is no valid rotation.
    zu_eng3d_interpolquatern(&u, &v, &o, 0.5f);
    EXPECT_EQ(o.cell[6], 0.0f);
}

TEST_F(Eng3dMathTest, VectorAngles)
{
    // The results are not confined to one range. (1, -1) gives 7168, but (2, -1) gives -605, and
    // (0, 0) gives 2048, so a caller that needs a value within one turn has to wrap it.
    const struct {
        float x, y;
        int expected;
    } args[] = {{0, 0, 2048}, {-1, 0, 4096}, {1, -1, 7168}, {2, -1, -605}, {1, 0, 0}, {0, 1, 2048}, {0, -1, 6144}};
    for (const auto &c : args)
        EXPECT_EQ(zu_eng3d_getargument(c.x, c.y), c.expected) << c.x << "," << c.y;

    int32_t ax, ay;
    // Headings are 2048 along x, 4096 along z and 8192, not 0, along -z. Straight up or down has
    // no heading, so 4096 is expected there, also for the nearly vertical (0, 5, 0.001).
    const struct {
        float x, y, z;
        int ax, ay;
    } dirs[] = {{0, 5, 0, -2048, 4096}, {0, 5, 0.001f, -2048, 4096}, {0, -5, 0, 2048, 4096},
                {1, 0, 0, 0, 2048},     {0, 0, 1, 0, 4096},          {0, 0, -1, 0, 8192}};
    for (const auto &d : dirs) {
        zu_eng3d_vectortoangle(0, 0, 0, d.x, d.y, d.z, &ax, &ay);
        EXPECT_EQ(ax, d.ax) << d.x << "," << d.y << "," << d.z;
        EXPECT_EQ(ay, d.ay) << d.x << "," << d.y << "," << d.z;
        // getangdelta describes the same pitch modulo a turn.
        int32_t bx, by;
        zu_eng3d_getangdelta(0, 0, 0, d.x, d.y, d.z, &bx, &by);
        EXPECT_LE(wrapdiff(bx, ax), 1);
        EXPECT_EQ(by, ay);
    }
    // The heading and pitch give back the direction.
    float x, y, z;
    // (3, -2, 6) has length 7, so the returned unit vector is compared with sevenths. One angle
    // unit is about 0.00077 radians, which the tolerance of 2e-3 allows for.
    zu_eng3d_vectortoangle(0, 0, 0, 3, -2, 6, &ax, &ay);
    zu_eng3d_getangletovector(ax, ay, &x, &y, &z);
    EXPECT_NEAR(x, 3 / 7.0, 2e-3);
    EXPECT_NEAR(y, -2 / 7.0, 2e-3);
    EXPECT_NEAR(z, 6 / 7.0, 2e-3);

    int32_t tilt, roll;
    zu_eng3d_normaltoangle(0, -1, 0, &tilt, 1234, &roll);
    EXPECT_EQ(tilt, 8192);
    EXPECT_EQ(roll, 8192);

    float n[3] = {0, 0, 0};
    zu_eng3d_normalizevector(&n[0], &n[1], &n[2]);
    EXPECT_EQ(n[0] + n[1] + n[2], 0.0f);
    n[0] = 3, n[1] = 4;
    zu_eng3d_normalizevector(&n[0], &n[1], &n[2]);
    EXPECT_FLOAT_EQ(n[0], 0.6f);
    EXPECT_FLOAT_EQ(n[1], 0.8f);
    zu_eng3d_getcrossproduct(0, 0, 0, 1, 0, 0, 1, 1, 0, &x, &y, &z);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, 1.0f);
    EXPECT_EQ(zu_eng3d_getscalarproduct(1, 2, 3, 4, 5, 6), 32.0f);

    int32_t t = 3;
    EXPECT_EQ(zu_eng3d_getgravity(10, 4, &t, 0.5f, 1), 2.5f);
    EXPECT_EQ(t, 4);
    float v[3] = {1, 2, 0};
    // The result is v - 2 * (v . n) * n with v . n = -2: the y part becomes 2 - 4 = -2 and the
    // part along the surface is kept.
    zu_eng3d_getrebound(&v[0], &v[1], &v[2], 0, -1, 0);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], -2.0f);
    EXPECT_EQ(v[2], 0.0f);
}

// Reflection of the direction to the eye in the face plane, in double.
void reflected(const double *eye, const double *corner, const double *n, double *out)
{
    double r[3] = {eye[0] - corner[0], eye[1] - corner[1], eye[2] - corner[2]};
    double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (double &c : r)
        c /= l;
    double d = 2 * (r[0] * n[0] + r[1] * n[1] + r[2] * n[2]);
    for (int i = 0; i < 3; i++)
        out[i] = r[i] - d * n[i];
}

TEST_F(Eng3dMathTest, ReflectionMapPicksThePlaneOfTheFace)
{
    const double eye[3] = {3, -4, -10};
    // A face in z = 2 (normal along z) and one in y = 1 (normal along y).
    const float zface[9] = {0, 0, 2, 4, 0, 2, 4, 4, 2}, yface[9] = {0, 1, 0, 0, 1, 4, 4, 1, 4};
    for (int which = 0; which < 2; which++) {
        const float *f = which == 0 ? zface : yface;
        float uv[6];
        zu_eng3d_facerefmap((float)eye[0], (float)eye[1], (float)eye[2], f, f + 3, f + 6, uv);
        double n[3] = {0, 0, 0};
        n[which == 0 ? 2 : 1] = 1;
        for (int c = 0; c < 3; c++) {
            const double corner[3] = {f[3 * c], f[3 * c + 1], f[3 * c + 2]};
            double R[3];
            reflected(eye, corner, n, R);
            // The plane of the texture coordinates follows the axis of the normal: x and y for the
            // face in z = 2, x and z for the one in y = 1. A component in -1..1 is then mapped to
            // 0..254.
            double first = R[0], second = which == 0 ? R[1] : R[2];
            EXPECT_NEAR(uv[2 * c], 127 + 127 * first, 1e-3);
            EXPECT_NEAR(uv[2 * c + 1], 127 + 127 * second, 1e-3);
        }
    }
}

// Textbook clamped cubic spline over keys one unit apart, solved densely.
std::vector<double> textbookspline(const std::vector<double> &y)
{
    int n = (int)y.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
    // The unknowns are the second derivatives at the keys. The first and last rows state zero
    // slope at the ends, the rows between them equal slopes where two segments meet. At least two
    // keys are needed.
    a[0][0] = 2, a[0][1] = 1, a[0][n] = 6 * (y[1] - y[0]);
    for (int i = 1; i < n - 1; i++)
        a[i][i - 1] = 1, a[i][i] = 4, a[i][i + 1] = 1, a[i][n] = 6 * (y[i + 1] - 2 * y[i] + y[i - 1]);
    a[n - 1][n - 2] = 1, a[n - 1][n - 1] = 2, a[n - 1][n] = 6 * (y[n - 2] - y[n - 1]);
    // Gauss-Jordan elimination with row pivoting: each column is cleared above and below its
    // pivot, so afterwards one division per row gives the solution.
    for (int c = 0; c < n; c++) {
        int p = c;
        for (int r = c + 1; r < n; r++)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        for (int r = 0; r < n; r++)
            if (r != c) {
                double k = a[r][c] / a[c][c];
                for (int j = c; j <= n; j++)
                    a[r][j] -= k * a[c][j];
            }
    }
    std::vector<double> m(n);
    for (int i = 0; i < n; i++)
        m[i] = a[i][n] / a[i][i];
    return m;
}

double textbookvalue(const std::vector<double> &y, const std::vector<double> &m, int k, double s)
{
    // Segment from key k - 1 (s = 0) to key k (s = 1), unit spacing.
    double a = 1 - s, b = s;
    // The cubic terms vanish at s = 0 and s = 1, so the curve passes through both keys whatever m
    // holds.
    return a * y[k - 1] + b * y[k] + ((a * a * a - a) * m[k - 1] + (b * b * b - b) * m[k]) / 6.0;
}

TEST_F(Eng3dMathTest, SplineIsTheClampedCubicSpline)
{
    const std::vector<std::vector<double>> keysets = {{5, 5, 8}, {0, 5, -3, 2}, {1, 1, 1, 4, 4, -2},
                                                      {0, 8},    {3, 3},        {-1, 2, 2, 2, 7, 0, 0}};
    for (const auto &y : keysets) {
        int count = (int)y.size();
        std::vector<int32_t> frames(count);
        std::vector<float> values(count);
        for (int i = 0; i < count; i++)
            frames[i] = i * 6, values[i] = (float)y[i];
        // Three frames from the last key on are checked too. They repeat the frame before that
        // key, so the last key's own value is not evaluated: with keys 6 frames apart the final
        // sample is at 5/6.
        int n = frames[count - 1] + 3;
        std::vector<float> out(n, 99.0f);
        zu_eng3d_getspline(count, frames.data(), values.data(), n, out.data());
        std::vector<double> m = textbookspline(y);
        for (int k = 1; k < count; k++)
            for (int j = 0; j < 6; j++)
                EXPECT_NEAR(out[frames[k - 1] + j], textbookvalue(y, m, k, j / 6.0), 1e-4)
                    << "keys " << count << " frame " << frames[k - 1] + j;
        for (int f = frames[count - 1]; f < n; f++)
            EXPECT_EQ(out[f], out[frames[count - 1] - 1]);
    }
    // Equal neighbouring keys: the second derivative at the first key.
    std::vector<double> m = textbookspline({5, 5, 8});
    EXPECT_NEAR(m[0], -4.5, 1e-9);
    float b[3], q[3], d[3];
    const float y3[3] = {5, 5, 8};
    zu_eng3d_getsplinecoef(3, y3, b, q, d);
    // Segment 1 at key 0 (e = -1) has slope 0: B - 2Q + 3D.
    EXPECT_NEAR(b[1] - 2 * q[1] + 3 * d[1], 0.0, 1e-5);

    // Worked examples.
    const int32_t f4[] = {0, 10, 20, 30};
    const float v4[] = {0, 5, -3, 2};
    float out[32];
    zu_eng3d_getspline(4, f4, v4, 32, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-5);
    EXPECT_NEAR(out[10], 5.0f, 1e-6);
    EXPECT_NEAR(out[20], -3.0f, 1e-6);
    EXPECT_EQ(out[30], out[29]);
    EXPECT_EQ(out[31], out[29]);
    const int32_t f3[] = {2, 6, 9};
    const float v3[] = {7, 1, 4};
    zu_eng3d_getspline(3, f3, v3, 12, out);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], 7.0f);
    EXPECT_NEAR(out[2], 7.0f, 1e-6);
    const int32_t f2[] = {0, 8};
    const float v2[] = {0, 8};
    zu_eng3d_getspline(2, f2, v2, 8, out);
    for (int j = 0; j < 8; j++) {
        double s = j / 8.0;
        // With two keys and flat ends the spline is the curve 3 s^2 - 2 s^3 scaled by 8; halfway,
        // at frame 4, it gives 4.
        EXPECT_NEAR(out[j], 8 * (3 * s * s - 2 * s * s * s), 1e-4) << j;
    }
}

TEST_F(Eng3dMathTest, SplineNeverWritesOutsideItsOutput)
{
    const struct {
        int32_t frames[4];
        int n;
    } cases[] = {
        {{0, 10, 5, 20}, 16}, // decreasing
        {{-8, -2, 3, 6}, 8},  // negative
        {{0, 4, 30, 90}, 10}, // beyond n
        {{-2000000000, 0, 2000000000, 2100000000}, 6},
        {{5, 5, 5, 5}, 3},
    };
    const float values[4] = {1, -2, 3, 4};
    for (const auto &c : cases) {
        // Eight guard cells on each side of the output hold 123 and reveal a write just before or
        // after the n frames.
        std::vector<float> buffer(c.n + 16, 123.0f);
        zu_eng3d_getspline(4, c.frames, values, c.n, buffer.data() + 8);
        for (int i = 0; i < 8; i++) {
            EXPECT_EQ(buffer[i], 123.0f) << "before, n " << c.n;
            EXPECT_EQ(buffer[c.n + 8 + i], 123.0f) << "after, n " << c.n;
        }
    }
    float out[4] = {9, 9, 9, 9};
    // A single key fills the output with its value; a count of 0 or a negative length must return
    // without a stray write or a trap.
    zu_eng3d_getspline(1, cases[0].frames, values, 4, out);
    EXPECT_EQ(out[3], 1.0f);
    zu_eng3d_getspline(0, cases[0].frames, values, 4, out);
    zu_eng3d_getspline(4, cases[0].frames, values, -3, out);
}

TEST_F(Eng3dMathTest, CameraProjections)
{
    ptr_teng3d.genericfov = 0.004f;
    ptr_teng3d.centrex = 160, ptr_teng3d.centrey = 240;
    ptr_teng3d.clipxmin = 0, ptr_teng3d.clipxmax = 319, ptr_teng3d.clipymin = 0, ptr_teng3d.clipymax = 479;
    zu_teng3dmatrix id;
    zu_eng3d_matrixsetidentity(&id);
    float sx, sy, cz, depth;
    // With the identity, x is 2 / 0.004 = 500 because a depth below 1 divides as 1; the screen
    // centre is not added, and cz keeps the true 0.5.
    zu_eng3d_transform2d(&id, 2, -4, 0.5f, &sx, &sy, &cz, &depth);
    EXPECT_EQ(depth, 0.004f);
    EXPECT_EQ(cz, 0.5f);
    EXPECT_EQ(sx, 2 / 0.004f);
    zu_eng3d_transform2d(&id, 2, -4, 10, &sx, &sy, &cz, &depth);
    EXPECT_EQ(depth, 10 * 0.004f);
    EXPECT_FLOAT_EQ(sy, -4 / 0.04f);
    float x = 2, y = -4;
    zu_eng3d_convert2d(&x, &y, 10);
    EXPECT_FLOAT_EQ(x, 50);
    EXPECT_FLOAT_EQ(y, -100);
    zu_eng3d_invertconvert2d(&x, &y, 10);
    EXPECT_FLOAT_EQ(x, 2);
    EXPECT_FLOAT_EQ(y, -4);

    // World to screen with the clip window's half sizes; the 2D camera
    // projection uses the pipeline's centre.
    float p[3] = {12, 3, 25};
    // Relative to the camera the point is (2, 0, 20), so x moves by 2 / 0.08 = 25. This call adds
    // half the clip window, 319 / 2 = 159.5, giving 184.5, while the one below adds centrex and
    // gives 185.
    zu_eng3d_convert3dtoscreen2d(10, 3, 5, &id, &p[0], &p[1], &p[2]);
    EXPECT_FLOAT_EQ(p[0], 2 / (20 * 0.004f) + 159.5f);
    EXPECT_FLOAT_EQ(p[1], 239.5f);
    EXPECT_EQ(p[2], 20.0f);
    float q[3] = {12, 3, 25};
    zu_eng3d_projectpointtocamera2d(10, 3, 5, &id, &q[0], &q[1], &q[2]);
    EXPECT_FLOAT_EQ(q[0], 160 + 2 / (20 * 0.004f));
    EXPECT_FLOAT_EQ(q[1], 240.0f);
    // Null matrices: nothing written.
    float r[3] = {1, 2, 3};
    zu_eng3d_convert3dtoscreen2d(0, 0, 0, nullptr, &r[0], &r[1], &r[2]);
    zu_eng3d_projectpointtocamera2d(0, 0, 0, nullptr, &r[0], &r[1], &r[2]);
    EXPECT_EQ(r[0] + r[1] + r[2], 6.0f);

    // A screen point at a depth back to the world and forward again.
    float w[3] = {200, 100, 50};
    // The screen position and depth are replaced in place by a world point. The view matrix built
    // from the same three zero angles has to match this call, or projecting back would not recover
    // the depth 50.
    zu_eng3d_invertcamera2d(1, 2, 3, 0, 0, 0, &w[0], &w[1], &w[2]);
    zu_teng3dmatrix view;
    zu_eng3d_angletomatrixxzy(&view, 0, 0, 0); // looking down -z
    float s[3] = {w[0], w[1], w[2]};
    zu_eng3d_projectpointtocamera3d(1, 2, 3, &view, &s[0], &s[1], &s[2]);
    EXPECT_NEAR(s[2], 50, 1e-3);
    // With the first two angles zero the point moves 10 along +z, from 3 to 13; the 99 has no
    // effect.
    zu_eng3d_fitpos(1, 2, 3, 0, 0, 99, 10, &x, &y, &s[2]);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 2);
    EXPECT_FLOAT_EQ(s[2], 13);

    int32_t a = 8000, b = 100;
    // b moves by a whole turn when it is more than half a turn from a: 100 becomes 8292, only 292
    // away from 8000. A difference of exactly 4096 stays as it is.
    zu_eng3d_prepinterpolang(&a, &b);
    EXPECT_EQ(a, 8000);
    EXPECT_EQ(b, 8292);
    a = 100, b = 4196;
    zu_eng3d_prepinterpolang(&a, &b);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 4196);

    zu_teng3dmatrix m;
    zu_eng3d_setmatrixscale(&m, 2, 3, 4);
    expectnear(m.cell, {{2, 0, 0, 0, 3, 0, 0, 0, 4}}, 0, "scale");
    EXPECT_EQ(zu_eng3d_matrixgetcell(&m, 9), 0.0f);
    EXPECT_EQ(zu_eng3d_matrixgetcell(&m, -1), 0.0f);
    zu_eng3d_matrixsetcell(&m, 9, 5.0f);
    zu_eng3d_matrixsetcell(&m, 1, 5.0f);
    EXPECT_EQ(m.cell[1], 5.0f);
}

} // namespace
