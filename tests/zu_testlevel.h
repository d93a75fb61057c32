// Small levels for tests of models, actors and the base's lists: a fixture
// with a fresh base, scenes of one object with a given extent and number
// of key frames, and models whose skins hold animations of given sizes.
#pragma once

#include "zu_test.h"

#include "zu_base.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_model.h"
#include "zu_obj3d.h"
#include "zu_scn3d.h"
#include "zu_skin.h"

#include <initializer_list>
#include <string>

// A fresh base for every test over the fixture T (ZuDriverTest or
// ZuScriptCallTest). Every block stands on its own, and the base must give
// back all it took: a test that keeps blocks on purpose sets counted false.
template <class T> class ZuBaseTestOf : public T {
  protected:
    zu_tbase *base = nullptr;
    int blocks = 0;
    bool counted = true;
    void SetUp() override
    {
        T::SetUp();
        zu_mem_nofreelist();
        blocks = zu_lowmem_getnbusedblock();
        base = zu_base_new();
    }
    void TearDown() override
    {
        zu_base_free(base);
        if (counted) {
            EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << "the base left blocks behind";
        }
        T::TearDown();
    }
};
using ZuBaseTest = ZuBaseTestOf<ZuDriverTest>;
using ZuBaseScriptTest = ZuBaseTestOf<ZuScriptCallTest>;

namespace zu_testlevel {

// A scene with one object named object whose points span the box lo..hi,
// and frames quaternion keys at speed 256 (one frame per 256 counts).
inline zu_tscn3d *keyscene(const char *object, int frames, const float lo[3] = nullptr, const float hi[3] = nullptr)
{
    static const float dlo[3] = {-10, -40, -10}, dhi[3] = {10, 0, 10};
    if (lo == nullptr) lo = dlo;
    if (hi == nullptr) hi = dhi;
    zu_tscn3d *scene = zu_scn3d_new();
    zu_scn3d_setname(scene, object);
    zu_scn3d_insertobj3d(scene, object, 0, 0, 0);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (int i = 0; i < 8; i++)
        zu_obj3d_insertpoint(o, (i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]);
    for (int k = 0; k < frames; k++) {
        zu_teng3dquatern key = {{(float)k, 0, 0, 0, 0, 0, 1}};
        zu_obj3d_insertquaternanim(o, k, &key);
    }
    scene->quaternspeed = 256;
    zu_scn3d_updatenbmaxanim(scene);
    return scene;
}

// An animation file of the object "body": frames keys, and faces so that the
// scene check on saving keeps the object.
inline void animfile(const char *name, int frames)
{
    zu_tscn3d *scene = keyscene("body", frames);
    zu_tobj3d *o = zu_scn3d_getindexedobj3d(scene, 0);
    for (int i = 2; i < zu_obj3d_getnbpoint(o); i++)
        zu_obj3d_insertface(o, 0, i - 1, i);
    EXPECT_EQ(zu_scn3d_save(scene, name), 0);
    zu_scn3d_free(scene);
}

// Model `index` of the base gets a skin whose animations have the given
// sizes, named "anim0", "anim1"...
inline zu_tmodel *animate(zu_tbase *base, int index, std::initializer_list<int> sizes)
{
    zu_tmodel *model = zu_base_getindexedmodel(base, index);
    zu_model_insertskin(base, model, keyscene("body", 1));
    int i = 0;
    for (int size : sizes)
        zu_model_insertanim(model, keyscene("body", size), ("anim" + std::to_string(i++)).c_str());
    return model;
}

} // namespace zu_testlevel
