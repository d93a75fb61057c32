// For benchmarks: Irrlicht's software renderers on its console device,
// which needs no display, drawing the benchmark's meshes as mesh scene
// nodes culled by the scene manager against the view frustum (its default
// box test misjudges a camera whose view is given as a whole matrix). A frame clears colour and depth and
// draws every node; it does not present (the console device would print
// the picture as text), as the engine's frame is timed without its present.
#include "../zu_platform.h"

#include <irrlicht.h>

#include <vector>

using namespace irr;

namespace {

struct tbenchirr {
    IrrlichtDevice *device;
    video::IVideoDriver *driver;
    scene::ISceneManager *smgr;
    scene::ICameraSceneNode *camera;
    bool reversed; // triangles turned over to keep the engine's front faces
};

void frame(tbenchirr *b, const float *view)
{
    core::matrix4 v;
    for (int i = 0; i < 16; i++)
        v[i] = view[i];
    b->camera->setViewMatrixAffector(v);
    b->driver->beginScene(true, true, video::SColor(255, 0, 0, 0));
    b->smgr->drawAll();
}

video::SMaterial material()
{
    video::SMaterial m;
    m.Lighting = false;
    m.BackfaceCulling = true;
    m.ZBuffer = video::ECFN_LESSEQUAL;
    m.MaterialType = video::EMT_SOLID;
    return m;
}

// A mesh of one object's triangles, split into buffers of at most 65535
// vertices for 16-bit indices; reversed turns every triangle over.
scene::SMesh *makemesh(const float *xyz, const uint8_t *rgb, const int *triangles, int nbtriangle, int nbpoint,
                       bool reversed)
{
    scene::SMesh *mesh = new scene::SMesh();
    std::vector<int> slot((size_t)nbpoint, -1);
    std::vector<int> used;
    scene::SMeshBuffer *buffer = nullptr;
    for (int t = 0; t < nbtriangle; t++) {
        if (buffer == nullptr || buffer->Vertices.size() + 3 > 65535) {
            if (buffer != nullptr) {
                buffer->recalculateBoundingBox();
                mesh->addMeshBuffer(buffer);
                buffer->drop();
            }
            for (int p : used)
                slot[(size_t)p] = -1;
            used.clear();
            buffer = new scene::SMeshBuffer();
            buffer->Material = material();
        }
        for (int c = 0; c < 3; c++) {
            int p = triangles[3 * t + (reversed ? 2 - c : c)];
            if (slot[(size_t)p] < 0) {
                slot[(size_t)p] = (int)buffer->Vertices.size();
                used.push_back(p);
                video::S3DVertex v(xyz[3 * p], xyz[3 * p + 1], xyz[3 * p + 2], 0, 0, 1,
                                   video::SColor(255, rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2]), 0, 0);
                buffer->Vertices.push_back(v);
            }
            buffer->Indices.push_back((u16)slot[(size_t)p]);
        }
    }
    if (buffer != nullptr) {
        buffer->recalculateBoundingBox();
        mesh->addMeshBuffer(buffer);
        buffer->drop();
    }
    mesh->recalculateBoundingBox();
    return mesh;
}

// Pixels of the last frame that are not the clear colour.
int drawnpixels(tbenchirr *b)
{
    video::IImage *shot = b->driver->createScreenShot();
    if (shot == nullptr) return -1;
    core::dimension2d<u32> size = shot->getDimension();
    int n = 0;
    for (u32 y = 0; y < size.Height; y++)
        for (u32 x = 0; x < size.Width; x++) {
            video::SColor c = shot->getPixel(x, y);
            if ((c.color & 0xFFFFFF) != 0) n++;
        }
    shot->drop();
    return n;
}

} // namespace

void *zu_platform_benchirrbegin(int burnings, int width, int height, const float *projection, const float *probeview,
                                const float *probe)
{
    SIrrlichtCreationParameters p;
    p.DeviceType = EIDT_CONSOLE;
    p.DriverType = burnings ? video::EDT_BURNINGSVIDEO : video::EDT_SOFTWARE;
    p.WindowSize = core::dimension2d<u32>((u32)width, (u32)height);
    p.Bits = 16;
    p.LoggingLevel = ELL_NONE;
    IrrlichtDevice *device = createDeviceEx(p);
    if (device == nullptr) return nullptr;
    auto *b = new tbenchirr{device, device->getVideoDriver(), device->getSceneManager(), nullptr, false};
    b->camera = b->smgr->addCameraSceneNode(nullptr, core::vector3df(0, 0, 0), core::vector3df(0, 0, 1));
    b->camera->setUpVector(core::vector3df(0, 1, 0));
    core::matrix4 m;
    for (int i = 0; i < 16; i++)
        m[i] = projection[i];
    b->camera->setProjectionMatrix(m);
    // Which way round Irrlicht keeps a face the engine keeps: a probe
    // triangle facing the engine's camera is drawn once each way.
    const uint8_t white[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    const int corners[3] = {0, 1, 2};
    int drawn[2];
    for (int reversed = 0; reversed < 2; reversed++) {
        scene::SMesh *mesh = makemesh(probe, white, corners, 1, 3, reversed != 0);
        scene::IMeshSceneNode *node = b->smgr->addMeshSceneNode(mesh);
        node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        mesh->drop();
        frame(b, probeview);
        drawn[reversed] = drawnpixels(b);
        node->remove();
    }
    if ((drawn[0] > 0) == (drawn[1] > 0)) {
        zu_platform_benchirrend(b);
        return nullptr;
    }
    b->reversed = drawn[0] == 0;
    return b;
}

void zu_platform_benchirrobject(void *bench, float x, float y, float z, const float *xyz, const uint8_t *rgb,
                                int nbpoint, const int *triangles, int nbtriangle)
{
    auto *b = static_cast<tbenchirr *>(bench);
    scene::SMesh *mesh = makemesh(xyz, rgb, triangles, nbtriangle, nbpoint, b->reversed);
    scene::IMeshSceneNode *node = b->smgr->addMeshSceneNode(mesh, nullptr, -1, core::vector3df(x, y, z));
    node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    mesh->drop();
}

void zu_platform_benchirroctree(void *bench, const float *xyz, const uint8_t *rgb, int nbpoint, const int *triangles,
                                int nbtriangle)
{
    auto *b = static_cast<tbenchirr *>(bench);
    scene::SMesh *mesh = makemesh(xyz, rgb, triangles, nbtriangle, nbpoint, b->reversed);
    scene::IMeshSceneNode *node = b->smgr->addOctreeSceneNode(static_cast<scene::IMesh *>(mesh));
    if (node != nullptr) node->setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
    mesh->drop();
}

void zu_platform_benchirrframe(void *bench, const float *view) { frame(static_cast<tbenchirr *>(bench), view); }

int zu_platform_benchirrdrawn(void *bench) { return drawnpixels(static_cast<tbenchirr *>(bench)); }

void zu_platform_benchirrend(void *bench)
{
    auto *b = static_cast<tbenchirr *>(bench);
    if (b == nullptr) return;
    b->device->drop();
    delete b;
}
