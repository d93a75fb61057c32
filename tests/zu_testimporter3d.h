// Scene import tests: a scratch folder with the kernel's options store laid
// down, so that new records take the kernel's importer defaults.
#pragma once

#include "zu_test.h"

#include "zu_field.h"
#include "zu_importer3d.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_sys.h"
#include "zu_velkoran.h"
#include "zu_scn3d.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class ZuImporter3dTest : public ZuFolderTest {
  protected:
    zu_tfield *previous = nullptr;
    zu_tfield *options = nullptr;
    void SetUp() override
    {
        ZuFolderTest::SetUp();
        zu_mem_nofreelist(); // every block its own, so that counts show leaks
        previous = zu_sys_getfield();
        options = zu_field_new();
        zu_sys_setfield(options);
        zu_velkoran_updateoption();
    }
    void TearDown() override
    {
        zu_sys_setfield(previous);
        zu_field_free(options);
        zu_mem_usefreelist();
        ZuFolderTest::TearDown();
    }
};

// Exchange-file tests: text written to and read from the scratch folder, and
// the records and scenes a test makes, freed at its end.
class ZuExchangeTest : public ZuImporter3dTest {
  protected:
    std::vector<zu_timporter3d *> records;
    std::vector<zu_tscn3d *> scenes;
    void TearDown() override
    {
        for (zu_timporter3d *r : records)
            zu_importer3d_free(r);
        for (zu_tscn3d *s : scenes)
            zu_scn3d_free(s);
        ZuImporter3dTest::TearDown();
    }

  public:
    static void writefile(const std::string &path, const std::string &text)
    {
        std::ofstream f(path, std::ios::binary);
        f << text;
    }
    static std::string readfile(const std::string &path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};
