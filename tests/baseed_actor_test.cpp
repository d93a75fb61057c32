// The base editor's actor, light and shadow entry commands driven through
// the toolkit harness: the property windows' real controls clicked and
// typed into, lists answered, the level's data checked after each window
// has closed and the screen under it put back; actor names, the seeded
// scatter of copies with its floor casts and overlap pass, single-light
// files and the shadow window's render names.
#include "zu_testbaseedscene.h"
#include "zu_testbaseed.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_field.h"
#include "zu_light.h"
#include "zu_model.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class BaseedActorTest : public ZuBaseedLevelTest {
  protected:
    // A level without a world: models door (radius 15) and crate, and the
    // actors given (name, model, x, y, z).
    struct tactorspec {
        const char *name;
        int model;
        float x, y, z;
    };
    static zu_tbase *level(const std::vector<tactorspec> &actors, bool floor = false, bool world = false)
    {
        zu_tbase *b = world ? zu_testbaseed::floorlevel(floor) : zu_base_new();
        if (!world) zu_base_setname(b, "plain");
        zu_base_insertmodel(b, "door");
        zu_base_insertmodel(b, "crate");
        zu_model_setcolcylinder(zu_base_getindexedmodel(b, 0), 40.0f, 15.0f);
        zu_model_setcolcylinder(zu_base_getindexedmodel(b, 1), 40.0f, 15.0f);
        for (const tactorspec &a : actors) {
            zu_base_insertactor(b, a.name, a.model, a.x, a.y, a.z, 0, 0, 0);
            zu_tactor *actor = zu_base_getindexedactor(b, zu_base_getnbactor(b) - 1);
            zu_actor_setpos(actor, a.x, a.y, a.z);
        }
        return b;
    }
    static std::vector<std::string> actornames(zu_tbase *b)
    {
        std::vector<std::string> v;
        for (int i = 0; i < zu_base_getnbactor(b); i++)
            v.emplace_back(zu_actor_getname(zu_base_getindexedactor(b, i)));
        return v;
    }
    static std::vector<float> vec(const float *v) { return {v[0], v[1], v[2]}; }

    // A property window of w x h units, opened centred.
    tplace window(int w, int h) const { return placed(2 * w + 2, 2 * h + 2); }
    void at(const tplace &p, int ux, int uy) { click(p.ux + 2 * ux + 5, p.uy + 2 * uy + 5); }
    // A push button at (ux, uy) clicked in its middle: the packed buttons
    // of a row overlap by a few pixels.
    void button(const tplace &p, int ux, int uy, const char *text)
    {
        const int w = (int)strlen(text) * zu_winbox_getfontsizex(1) + ptr_twinbox.button->sizex + 3;
        click(p.ux + 2 * ux + w / 2, p.uy + 2 * uy + 6);
    }
    // Clicks an input at (ux, uy) and types text over what it shows.
    void typeinto(const tplace &p, int ux, int uy, const std::string &text)
    {
        at(p, ux, uy);
        for (int i = 0; i < 12; i++)
            key(0x2A);
        if (!text.empty()) type(text);
        key(0x28);
    }
    // The answer taken by the next dialog, queued once the input before it
    // has gone out.
    void answerlater(const std::string &a)
    {
        step([a] { zu_winbox_pushanswer(a.c_str()); });
    }
    void close(const tplace &p)
    {
        idle(2);
        click(p.closex, p.closey);
    }
    uint32_t screen() const { return zu_testscreenchecksum(0, 0, width, height); }
};

// Actor names: the model's name and the smallest free number, names
// compared ignoring case; two inserts beside door0 and DOOR1 make door2 and
// door3, each at the drop point (the camera, without a world) and turned
// like the camera.
TEST_P(BaseedActorTest, InsertNamesActorsAfterTheirModel)
{
    base = level({{"door0", 0, 0, 0, 0}, {"DOOR1", 0, 0, 0, 0}, {"crate7", 1, 0, 0, 0}});
    tstr name;
    const struct {
        const char *model, *name;
    } names[] = {{"door", "door2"}, {"crate", "crate0"}, {"Door", "Door2"}, {"", "0"}};
    for (const auto &c : names) {
        zu_baseed_actorname(base, c.model, name);
        EXPECT_STREQ(name, c.name);
    }

    // The window takes the base's camera at its open: both cameras agree.
    ptr_tbaseed.camerapos[0] = 5.0f, ptr_tbaseed.camerapos[1] = -6.0f, ptr_tbaseed.camerapos[2] = 7.0f;
    ptr_tbaseed.cameraang[1] = 300;
    zu_base_setcamerapos(base, 5.0f, -6.0f, 7.0f);
    zu_base_setcameraang(base, 0, 300, 0);
    const tplace p = window(300, 94);
    for (int i = 0; i < 2; i++) {
        answer("0"); // the model list, built in model order
        close(p);
        zu_baseed_insertactor(base);
        EXPECT_FALSE(starved());
    }
    EXPECT_EQ(actornames(base), (std::vector<std::string>{"door0", "DOOR1", "crate7", "door2", "door3"}));
    for (int i = 3; i < 5; i++) {
        zu_tactor *a = zu_base_getindexedactor(base, i);
        EXPECT_EQ(a->modelindex, 0);
        EXPECT_EQ(vec(a->firstpos), (std::vector<float>{5.0f, -6.0f, 7.0f}));
        EXPECT_EQ(a->firstang[1], 300);
    }

    // A cancelled model list inserts nothing and opens no window.
    answer("");
    zu_baseed_insertactor(base);
    EXPECT_EQ(zu_base_getnbactor(base), 5);
}

// The actor window: a position and an angle typed in, and the model
// changed through its list, each at once; the window's close puts the
// screen back and the editor camera into the base's camera.
TEST_P(BaseedActorTest, WindowMovesTheActorAndChangesItsModel)
{
    base = level({{"door0", 0, 10, 0, 20}, {"crate0", 1, 0, 0, 0}});
    ptr_tbaseed.camerapos[2] = 1.0f;
    zu_base_setcamerapos(base, 11, 12, 13);
    const uint32_t before = screen();
    const tplace p = window(300, 94);
    idle(2);
    typeinto(p, 2, 43, "250");   // Posx
    typeinto(p, 74, 55, "100");  // Angy
    typeinto(p, 2, 67, "-33");   // Posz
    answerlater("1");            // crate in the model list
    button(p, 274, 43, "Model");
    close(p);
    zu_baseed_actorproperty(base, 0);
    EXPECT_FALSE(starved());
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    EXPECT_EQ(vec(a->firstpos), (std::vector<float>{250.0f, 0.0f, -33.0f}));
    EXPECT_EQ(vec(a->pos), (std::vector<float>{250.0f, 0.0f, -33.0f})) << "the current position follows";
    EXPECT_EQ(a->firstang[1], 100);
    EXPECT_EQ(a->ang[1], 100);
    EXPECT_EQ(a->modelindex, 1);
    EXPECT_STREQ(zu_model_getname(zu_actor_getmodel(a)), "crate");
    EXPECT_EQ(screen(), before) << "the screen under the window is put back";
    EXPECT_EQ(vec(ptr_tbaseed.camerapos), (std::vector<float>{11.0f, 12.0f, 13.0f})) << "taken at the open";
    float c[3];
    zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
    EXPECT_EQ(vec(c), (std::vector<float>{11.0f, 12.0f, 13.0f}));

    // A cancelled actor list, or an index past the actors, opens nothing.
    answer("");
    zu_baseed_actorproperty(base, -1);
    zu_baseed_actorproperty(base, 2);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
}

// Move and Rotate in the actor window start the drag in the 3D view: a
// middle-button stroke moves the stored and current x, or turns the x
// angle, then Escape ends the drag and the window goes on; the base is
// uninstalled again when the window closes.
TEST_P(BaseedActorTest, WindowDragsMoveAndTurnTheActor)
{
    base = level({{"door0", 0, 10.0f, -20.0f, 30.0f}}, true, true);
    zu_sys_forcetimer(16.0f);
    const tplace p = window(300, 94);
    for (const char *b : {"Move", "Rotate"}) {
        idle(2);
        button(p, b[0] == 'M' ? 2 : 25, 83, b);
        idle(4);
        buttonpress(2, 500, 400);
        idle(2);
        move(540, 400);
        idle(2);
        buttonrelease(2, 540, 400);
        idle(2);
        key(0x29);
    }
    close(p);
    zu_baseed_actorproperty(base, 0);
    EXPECT_FALSE(starved());
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    EXPECT_EQ(vec(a->firstpos), (std::vector<float>{50.0f, -20.0f, 30.0f}));
    EXPECT_EQ(a->firstang[0], 40);
    EXPECT_EQ(a->ang[0], 40);
    EXPECT_FALSE(zu_base_isinstalled(base));
    EXPECT_EQ(ptr_tbaseed.editmode, 0);
}

// Find floor and Cursor cast in the actor window, on a level with a floor
// at y = 0: the stored and current y land on the floor; the cursor cast
// in cursor mode 1 puts the actor on the 3D cursor.
TEST_P(BaseedActorTest, WindowFindsTheFloorAndCastsToTheCursor)
{
    base = level({{"door0", 0, 10.75f, -500.0f, 20.0f}}, true, true);
    const tplace p = window(300, 94);
    idle(2);
    button(p, 107, 83, "Find floor");
    close(p);
    zu_baseed_actorproperty(base, 0);
    EXPECT_FALSE(starved());
    zu_tactor *a = zu_base_getindexedactor(base, 0);
    EXPECT_EQ(a->firstpos[0], 10.75f);
    EXPECT_NEAR(a->firstpos[1], 0.0f, 1.5f);
    EXPECT_EQ(a->pos[1], a->firstpos[1]);

    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(-40, -7, 90);
    idle(2);
    button(p, 154, 83, "Cursor cast");
    close(p);
    zu_baseed_actorproperty(base, 0);
    EXPECT_EQ(vec(a->firstpos), (std::vector<float>{-40.0f, -7.0f, 90.0f}));
    EXPECT_EQ(vec(a->pos), (std::vector<float>{-40.0f, -7.0f, 90.0f}));
    zu_baseed_setcursormode(0);
}

// Copy field, Edit field and Export field: another actor's field copied
// over this one's, and this one's field copied to the actors of the same
// model and class, with the count on the console.
TEST_P(BaseedActorTest, FieldButtons)
{
    base = level({{"a", 0, 0, 0, 0}, {"b", 0, 0, 0, 0}, {"c", 0, 0, 0, 0}, {"d", 1, 0, 0, 0}, {"e", 0, 0, 0, 0}});
    for (int i = 0; i < 5; i++)
        zu_actor_setclassname(zu_base_getindexedactor(base, i), i == 4 ? "other" : "Guard");
    zu_actor_setclassname(zu_base_getindexedactor(base, 2), "GUARD");
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "speed", "7", "");
    zu_actor_setfield(zu_base_getindexedactor(base, 1), f);

    const tplace p = window(300, 94);
    idle(2);
    answerlater("1"); // actor b in the list
    button(p, 254, 69, "Copy field");
    idle(2);
    button(p, 246, 82, "Export field"); // then the console window opens
    idle(4);
    // Nobody closes the console: the windows read as closed from here on.
    step([] { zu_winbox_setnoanswer(1); });
    zu_baseed_actorproperty(base, 0);
    zu_winbox_setnoanswer(0);
    auto speed = [&](int i) {
        zu_tfield *field = zu_actor_getfield(zu_base_getindexedactor(base, i));
        return field == nullptr ? std::string("-") : std::string(zu_field_getnamedkeyvalue(field, "speed"));
    };
    EXPECT_EQ(speed(0), "7");
    EXPECT_EQ(speed(2), "7") << "the class compares ignoring case";
    EXPECT_EQ(speed(3), "-") << "another model";
    EXPECT_EQ(speed(4), "-") << "another class";
    EXPECT_NE(zu_actor_getfield(zu_base_getindexedactor(base, 0)), f) << "a copy, not the source's field";
    bool counted = false;
    for (const std::string &l : zu_test_consollines(6))
        counted = counted || l == "Number of exported field to actor: 2";
    EXPECT_TRUE(counted);

    // Edit field of an actor without keys leaves it without a field.
    answer("");
    zu_baseed_actoreditfield(base, 3);
    EXPECT_EQ(zu_actor_getfield(zu_base_getindexedactor(base, 3)), nullptr);
    answer("");
    zu_baseed_actoreditfield(base, 1);
    EXPECT_EQ(speed(1), "7") << "a field with a key stays";
}

// Copy and delete: a cancelled list or an index equal to the count copies
// nothing; a copy is named after the model and stands at the drop point
// with the source's field; delete goes on until its list is cancelled and
// keeps the base's camera.
TEST_P(BaseedActorTest, CopyAndDelete)
{
    base = level({{"door0", 0, 1, 2, 3}, {"crate0", 1, 4, 5, 6}});
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "hp", "3", "");
    zu_actor_setfield(zu_base_getindexedactor(base, 0), f);
    answer("");
    zu_baseed_copyactor(base, -1);
    zu_baseed_copyactor(base, 2);
    EXPECT_EQ(zu_base_getnbactor(base), 2);
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);

    ptr_tbaseed.camerapos[0] = 70.0f, ptr_tbaseed.camerapos[1] = 80.0f, ptr_tbaseed.camerapos[2] = 90.0f;
    close(window(300, 94));
    zu_baseed_copyactor(base, 0);
    EXPECT_FALSE(starved());
    ASSERT_EQ(zu_base_getnbactor(base), 3);
    zu_tactor *copy = zu_base_getindexedactor(base, 2);
    EXPECT_STREQ(copy->name, "door1");
    EXPECT_EQ(vec(copy->firstpos), (std::vector<float>{70.0f, 80.0f, 90.0f}));
    ASSERT_NE(zu_actor_getfield(copy), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(zu_actor_getfield(copy), "hp"), "3");

    zu_base_setcamerapos(base, 1, 2, 3);
    answer("2");
    answer("0");
    answer("");
    zu_baseed_deleteactor(base);
    EXPECT_EQ(actornames(base), (std::vector<std::string>{"crate0"}));
    float c[3];
    zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
    EXPECT_EQ(vec(c), (std::vector<float>{1, 2, 3}));
}

// The scatter of copies about the point the camera looks at (the floor
// below it): the same seed places the same actors; with collisions every
// copy stands on the floor within the radius and no two actors overlap;
// copies over empty space are dropped; a radius of 1 puts every copy on
// the source's spot, where the overlap pass removes it.
TEST_P(BaseedActorTest, MultipleCopyScatter)
{
    struct tcase {
        const char *name;
        bool floor;
        const char *count, *radius, *collisions;
        int left; // actors after the scatter; -1: some, checked below
    } const cases[] = {
        {"on the floor", true, "24", "600", "0", -1},
        {"no floor under any copy", false, "8", "600", "0", 1},
        {"all on the source's spot", true, "5", "1", "0", 1},
        {"no instance", true, "0", "600", "0", 1},
        {"without collisions", false, "6", "5000", "1", -1},
    };
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> runs[2];
        std::vector<std::string> names[2];
        for (int run = 0; run < 2; run++) {
            zu_tbase *b = level({{"rock0", 0, 0.0f, 0.0f, 0.0f}}, c.floor, true);
            ptr_tbaseed.camerapos[0] = 0.0f, ptr_tbaseed.camerapos[1] = -400.0f, ptr_tbaseed.camerapos[2] = 0.0f;
            ptr_tbaseed.cameraang[0] = -2048, ptr_tbaseed.cameraang[1] = 0; // straight down
            zu_sys_initrandom(4242);
            answer(c.count);
            answer(c.radius);
            answer(c.collisions);
            zu_baseed_copymultipleactor(b, 0);
            EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "three questions asked";
            for (int i = 0; i < zu_base_getnbactor(b); i++)
                runs[run].push_back(vec(zu_base_getindexedactor(b, i)->firstpos));
            names[run] = actornames(b);
            if (c.left >= 0) {
                EXPECT_EQ(zu_base_getnbactor(b), c.left);
            }
            EXPECT_EQ(names[run][0], "rock0") << "the source stays";
            const float r = (float)std::stoi(c.radius);
            for (int i = 1; i < zu_base_getnbactor(b) && c.collisions[0] == '0'; i++) {
                zu_tactor *a = zu_base_getindexedactor(b, i);
                EXPECT_NEAR(a->firstpos[1], 0.0f, 1.5f) << "on the floor";
                EXPECT_EQ(a->pos[1], a->firstpos[1]);
                EXPECT_LE(std::fabs(a->firstpos[0]), r + 2.0f);
                EXPECT_LE(std::fabs(a->firstpos[2]), r + 2.0f);
            }
            for (int i = 0; i < zu_base_getnbactor(b); i++)
                for (int j = i + 1; j < zu_base_getnbactor(b); j++)
                    EXPECT_GE(zu_actor_getactordistance3d(zu_base_getindexedactor(b, i),
                                                          zu_base_getindexedactor(b, j)),
                              30.0f)
                        << i << " overlaps " << j;
            zu_base_free(b);
        }
        EXPECT_EQ(runs[0], runs[1]) << "the same seed places the same actors";
        EXPECT_EQ(names[0], names[1]);
        if (c.left < 0) {
            EXPECT_GT(runs[0].size(), 2u);
        }
    }
}

// The light window: the flag boxes toggle their bits of the dialog's flag
// word, which is stored as a whole; the radius typed in.
TEST_P(BaseedActorTest, LightWindowFlags)
{
    struct tcase {
        int flags;
        std::vector<std::pair<int, int>> boxes; // unit positions clicked
        int after;
    } const cases[] = {
        {0, {{149, 19}, {223, 39}}, ZU_LIGHT_DISABLED | ZU_LIGHT_SHADOW},
        {ZU_LIGHT_WORLD | ZU_LIGHT_AMBIENT, {{149, 29}, {223, 29}}, ZU_LIGHT_WORLD | ZU_LIGHT_ACTOR},
        {ZU_LIGHT_DISABLED, {{149, 19}, {149, 19}}, ZU_LIGHT_DISABLED},
        {ZU_LIGHT_SHADOW, {{223, 19}}, ZU_LIGHT_SHADOW | ZU_LIGHT_WORLD},
    };
    base = level({});
    zu_base_insertlight(base, "lamp");
    zu_tlight *l = zu_base_getindexedlight(base, 0);
    const tplace p = window(300, 71);
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.flags);
        l->flags = c.flags;
        const uint32_t before = screen();
        idle(2);
        for (const auto &b : c.boxes) {
            at(p, b.first, b.second);
            idle(2);
        }
        typeinto(p, 2, 19, "321"); // Radius
        close(p);
        zu_baseed_lightproperty(base, 0);
        EXPECT_FALSE(starved());
        EXPECT_EQ(l->flags, c.after);
        EXPECT_EQ(l->radius, 321.0f);
        EXPECT_EQ(screen(), before);
    }
}

// Insert puts a light at the camera whatever the cursor mode; the "Max
// lights" and "Scale factor" tools take their answers (a cancel keeps the
// default); single-light files round-trip, a cancelled file selector
// writes nothing, a failed save and an unreadable file print a red line.
TEST_P(BaseedActorTest, LightCommandsAndFiles)
{
    base = level({});
    zu_baseed_setcursormode(1);
    zu_baseed_setcursorpos(1, 1, 1);
    ptr_tbaseed.camerapos[0] = -3.0f, ptr_tbaseed.camerapos[1] = 4.0f, ptr_tbaseed.camerapos[2] = 5.0f;
    close(window(300, 71));
    zu_baseed_insertlight(base);
    EXPECT_FALSE(starved());
    zu_baseed_setcursormode(0);
    ASSERT_EQ(zu_base_getnblight(base), 1);
    zu_tlight *l = zu_base_getindexedlight(base, 0);
    EXPECT_STREQ(l->name, "No_name");
    EXPECT_EQ(vec(l->firstpos), (std::vector<float>{-3.0f, 4.0f, 5.0f}));
    EXPECT_EQ(l->radius, 1000.0f);

    for (const auto &[factor, radius] : std::vector<std::pair<const char *, float>>{{"150", 1500.0f}, {"", 1500.0f},
                                                                                    {"1", 15.0f}}) {
        answer(factor);
        zu_baseed_scalelight(base);
        EXPECT_FLOAT_EQ(zu_base_getindexedlight(base, 0)->radius, radius) << factor;
    }

    l = zu_base_getindexedlight(base, 0);
    zu_light_setname(l, "lamp");
    l->flags = ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT;
    zu_light_setfirstpos(l, 1.5f, -2.0f, 3.25f);
    l->radius = 150.0f;
    zu_light_setcolor(l, 10, 20, 30);
    zu_tfield *f = zu_field_new();
    zu_field_insertkey(f, "flicker", "1", "");
    zu_light_setfield(l, f);
    zu_baseed_savelight(base, 0, "lamp.lgh");
    zu_tbase *other = level({});
    zu_base_insertlight(other, "first");
    zu_baseed_loadlight(other, "lamp.lgh");
    ASSERT_EQ(zu_base_getnblight(other), 2);
    zu_tlight *m = zu_base_getindexedlight(other, 1);
    EXPECT_STREQ(m->name, "lamp");
    EXPECT_EQ(m->flags, ZU_LIGHT_ACTOR | ZU_LIGHT_AMBIENT);
    EXPECT_EQ(vec(m->firstpos), (std::vector<float>{1.5f, -2.0f, 3.25f}));
    EXPECT_EQ(m->radius, 150.0f);
    EXPECT_EQ(m->color[0], 10);
    EXPECT_EQ(m->color[2], 30);
    ASSERT_NE(m->field.get(), nullptr);
    EXPECT_STREQ(zu_field_getnamedkeyvalue(m->field.get(), "flicker"), "1");

    // The save asks for a name through the light list and the selector.
    answer("0");
    answer("");
    zu_baseed_savelight(base, -1, "");
    EXPECT_EQ(zu_winbox_getnbanswer(), 0);
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator("."))
        files += e.path().extension() == ".lgh" ? 1 : 0;
    EXPECT_EQ(files, 1) << "a cancelled selector writes nothing";

    bool red = false;
    zu_baseed_savelight(base, 0, "missing/lamp.lgh");
    EXPECT_EQ(lastline(&red), "Save light: cannot write missing/lamp.lgh");
    EXPECT_TRUE(red);
    writefile("bad.lgh", "LIGH garbage");
    zu_baseed_loadlight(other, "bad.lgh");
    EXPECT_EQ(zu_base_getnblight(other), 2);
    EXPECT_EQ(lastline(&red), "Load light: cannot read bad.lgh");
    EXPECT_TRUE(red);
    answer("");
    zu_baseed_loadlight(other, "");
    EXPECT_EQ(zu_base_getnblight(other), 2) << "a cancelled selector loads nothing";

    answer("1");
    answer("");
    zu_baseed_deletelight(other);
    ASSERT_EQ(zu_base_getnblight(other), 1);
    EXPECT_STREQ(zu_base_getindexedlight(other, 0)->name, "first");
    zu_base_free(other);
}

// The shadow window's render field takes a short name in any case; a text
// that is no short name keeps the mode (shown again), and so does a
// cancelled render list; a chosen entry is stored.
TEST_P(BaseedActorTest, ShadowRenderNames)
{
    struct tcase {
        int mode;
        const char *action; // "text" typed into Render, or "#<answer>" for the list
        int after;
    } const cases[] = {
        {0, "gma", 21}, {0, "GMA", 21}, {21, "gourmapadd", 21}, {7, "", 7},
        {7, "nl", 0},   {7, "#25", 25}, {7, "#", 7},            {-1, "zz", -1},
    };
    base = level({});
    zu_base_insertshadow(base, "hall", "pillar");
    const tplace p = window(280, 112);
    for (const tcase &c : cases) {
        SCOPED_TRACE(c.action);
        zu_base_setshadowrender(base, 0, c.mode);
        const uint32_t before = screen();
        idle(2);
        if (c.action[0] == '#') {
            answerlater(c.action + 1);
            button(p, 248, 58, "Select");
        } else {
            typeinto(p, 203, 59, c.action);
        }
        close(p);
        zu_baseed_shadowproperty(base, 0);
        EXPECT_FALSE(starved());
        EXPECT_EQ(zu_base_getshadowrender(base, 0), c.after);
        EXPECT_EQ(screen(), before);
    }
}

// Insert puts a new entry at the drop point with distances 512 and 1024;
// Find floor casts from the whole-number position shown (x 10.75 is cast
// from 10) and keeps the dialog's x and z; delete keeps the camera.
TEST_P(BaseedActorTest, ShadowEntries)
{
    base = level({}, true, true);
    ptr_tbaseed.camerapos[0] = 30.0f, ptr_tbaseed.camerapos[1] = -900.0f, ptr_tbaseed.camerapos[2] = 40.0f;
    ptr_tbaseed.cameraang[0] = -2048, ptr_tbaseed.cameraang[1] = 0;
    float drop[3];
    zu_baseed_getdroppoint(base, &drop[0], &drop[1], &drop[2]);
    const tplace p = window(280, 112);
    close(p);
    zu_baseed_insertshadow(base);
    EXPECT_FALSE(starved());
    ASSERT_EQ(zu_base_getnbshadow(base), 1);
    tstr sector, object;
    zu_base_getshadowname(base, 0, sector, object);
    EXPECT_STREQ(sector, "Null_sector");
    EXPECT_STREQ(object, "Null_obj3d");
    EXPECT_EQ(zu_base_getshadowdistancelod1(base, 0), 512.0f);
    EXPECT_EQ(zu_base_getshadowdistancelod2(base, 0), 1024.0f);
    float s[3];
    zu_base_getshadowpos(base, 0, &s[0], &s[1], &s[2]);
    EXPECT_EQ(vec(s), vec(drop));

    zu_base_setshadowpos(base, 0, 10.75f, -500.0f, 20.5f);
    idle(2);
    button(p, 106, 100, "Find floor");
    close(p);
    zu_baseed_shadowproperty(base, 0);
    zu_base_getshadowpos(base, 0, &s[0], &s[1], &s[2]);
    EXPECT_EQ(s[0], 10.0f);
    EXPECT_NEAR(s[1], 0.0f, 1.5f);
    EXPECT_EQ(s[2], 20.0f);

    // Typed names and distances.
    idle(2);
    typeinto(p, 2, 2, "cellar");
    typeinto(p, 203, 71, "700");
    close(p);
    zu_baseed_shadowproperty(base, 0);
    zu_base_getshadowname(base, 0, sector, object);
    EXPECT_STREQ(sector, "cellar");
    EXPECT_EQ(zu_base_getshadowdistancelod1(base, 0), 700.0f);

    zu_base_setcamerapos(base, 4, 5, 6);
    answer("0");
    answer("");
    zu_baseed_deleteshadow(base);
    EXPECT_EQ(zu_base_getnbshadow(base), 0);
    float c[3];
    zu_base_getcamerapos(base, &c[0], &c[1], &c[2]);
    EXPECT_EQ(vec(c), (std::vector<float>{4, 5, 6}));
}

INSTANTIATE_TEST_SUITE_P(Screens, BaseedActorTest, ZU_BASEED_TEST_SIZE);

} // namespace
