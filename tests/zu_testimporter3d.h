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
