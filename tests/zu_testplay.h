// Levels that play, for tests of a base's life cycle, frame and display:
// a world of rooms, one model with a small skin of two animations, actors
// placed in the rooms with their class names, and a program compiled from
// Wex source given as text, stored in the level as a packed class file.
#pragma once

#include "zu_testlevel.h"
#include "zu_testrecorder.h"
#include "zu_testrooms.h"
#include "zu_testwex.h"

#include "zu_actor.h"
#include "zu_base.h"
#include "zu_file.h"
#include "zu_mem.h"
#include "zu_packfile.h"
#include "zu_wex.h"
#include "zu_wextools.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zu_testplay {

// One script class: its source lines, the first of them «class name».
using tsource = std::vector<std::string>;

// One actor: name, class name (may be empty) and first position.
struct tactor {
    std::string name;
    std::string classname;
    float x, y, z;
};

// The whole of a file in a new block of the memory manager; null when
// missing or empty.
inline uint8_t *readfile(const std::string &path, int *size)
{
    *size = zu_file_getsize(path.c_str());
    if (*size <= 0) return nullptr;
    int file = -1;
    zu_file_open(path.c_str(), &file, 1);
    if (file < 0) return nullptr;
    auto *bytes = static_cast<uint8_t *>(zu_mem_alloc(*size));
    int n = zu_file_read(file, bytes, *size);
    zu_file_close(file);
    if (n != *size) {
        zu_mem_dealloc(bytes);
        return nullptr;
    }
    return bytes;
}

// The classes compiled (with the standard header) and stored as a level
// keeps its program: their WEXX chunks back to back, packed with the
// empty password. The compiled classes are freed again, so that the
// level's install loads its own. Null, with size 0, when a class does not
// compile. The caller (or the base given it) owns the block.
inline uint8_t *program(const std::vector<tsource> &classes, int *size)
{
    *size = 0;
    std::vector<zu_twex *> compiled;
    bool failed = false;
    for (const tsource &source : classes) {
        std::string text;
        for (const std::string &l : source)
            text += l + "\n";
        zu_twex *c = zu_wextools_compiletext(text.data(), (int)text.size(), 1);
        EXPECT_NE(c, nullptr) << (source.empty() ? std::string() : source[0]);
        if (c == nullptr) {
            failed = true;
            break;
        }
        compiled.push_back(c);
    }
    std::string wxx = zu_test_tempfile(".wxx"), wxz = zu_test_tempfile(".wxz");
    if (!failed) {
        int file = zu_file_safeopen(wxx.c_str());
        for (zu_twex *c : compiled)
            zu_wex_savechunck(c, file);
        zu_file_safeclose(file, 1);
    }
    for (zu_twex *c : compiled)
        zu_wex_freelink(c);
    if (failed) return nullptr;
    int plain = 0;
    uint8_t *bytes = readfile(wxx, &plain);
    remove(wxx.c_str());
    if (bytes == nullptr) return nullptr;
    zu_packfile_save(wxz.c_str(), "base.wxx", bytes, 3, plain, "", 0);
    zu_mem_dealloc(bytes);
    uint8_t *packed = readfile(wxz, size);
    remove(wxz.c_str());
    return packed;
}

// Gives the base the program of the classes; 0, or -1 when one does not
// compile.
inline int setprogram(zu_tbase *base, const std::vector<tsource> &classes)
{
    int size = 0;
    uint8_t *bytes = program(classes, &size);
    if (bytes == nullptr) return -1;
    zu_base_setwxz(base, size, bytes);
    return 0;
}

// A level of `rooms` rooms of side 200 in a row along -z (zu_testrooms::row),
// one model "body" whose skin has animations of 4 and 8 frames, the
// actors on it, and the program of the classes. Null when a class does
// not compile.
inline zu_tbase *level(const std::vector<tsource> &classes, const std::vector<tactor> &actors, int rooms = 2)
{
    zu_tbase *base = zu_base_new();
    zu_base_setname(base, "play");
    zu_base_insertworld3d(base, zu_testrooms::build(zu_testrooms::row(rooms)));
    zu_base_insertmodel(base, "body");
    zu_testlevel::animate(base, 0, {4, 8});
    for (const tactor &a : actors) {
        zu_base_insertactor(base, a.name.c_str(), 0, a.x, a.y, a.z, 0, 0, 0);
        zu_actor_setclassname(zu_base_getindexedactor(base, zu_base_getnbactor(base) - 1), a.classname.c_str());
    }
    if (!classes.empty() && setprogram(base, classes) != 0) {
        zu_base_free(base);
        return nullptr;
    }
    return base;
}

// Actors a0, a1, ... of one class, one every 20 units along -z from the
// centre of the first room.
inline std::vector<tactor> crowd(int n, const std::string &classname)
{
    std::vector<tactor> v;
    for (int i = 0; i < n; i++)
        v.push_back({"a" + std::to_string(i), classname, 0.0f, 0.0f, -20.0f * (float)i});
    return v;
}

} // namespace zu_testplay

// The script language and its tools, the 3D pipeline with the recording
// back end, and a level that the test makes with zu_testplay::level and
// leaves in `base`: it is uninstalled (when installed) and freed after the
// test.
class ZuPlayTest : public ZuWithWexTools<ZuRecorderTest> {
  protected:
    zu_tbase *base = nullptr;
    void SetUp() override
    {
        ZuWithWexTools<ZuRecorderTest>::SetUp();
        install(0, 4000);
    }
    void TearDown() override
    {
        if (base != nullptr) {
            if (zu_base_isinstalled(base)) zu_base_uninstall(base);
            zu_base_free(base);
            base = nullptr;
        }
        ZuWithWexTools<ZuRecorderTest>::TearDown();
    }
};
