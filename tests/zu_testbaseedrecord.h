// The base editor installed on its record alone, inside a fresh folder: the
// dialog answers start empty and must all be used, and the editor leaves no
// memory block behind once it has exited.
#pragma once

#include "zu_test.h"

#include "zu_baseed.h"
#include "zu_file.h"
#include "zu_lowmem.h"
#include "zu_mem.h"
#include "zu_winbox.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zu_testbaseedrecord {

inline std::string readtext(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writetext(const std::string &name, const std::string &text)
{
    std::ofstream out(name, std::ios::binary);
    out << text;
}

// A script unit of the project named name holding lines, packed as the
// editor keeps it.
inline int addunit(const char *name, const std::vector<const char *> &lines = {})
{
    int i = zu_baseed_insertbasic();
    zu_twbtexteditor *d = zu_baseed_getindexedbasic(i);
    zu_winbox_texteditorsetname(d, name);
    for (const char *l : lines)
        zu_winbox_texteditorinsertline(d, l, 0, 0, -1);
    zu_winbox_texteditorcrunch(d, 2);
    return i;
}

// Whether one of the console's last lines holds text.
inline bool printed(const std::string &text, int lines = 20)
{
    for (const std::string &l : zu_test_consollines(lines))
        if (l.find(text) != std::string::npos) return true;
    return false;
}

} // namespace zu_testbaseedrecord

class ZuBaseedRecordTest : public ZuInFolder<ZuDriverTest> {
  protected:
    int blocks = 0;
    // Before the editor's install (options store and the like) and after
    // its uninstall, for fixtures that lay down more of the kernel.
    virtual void beforeinstall() {}
    virtual void afteruninstall() {}
    // Before the exit, which would ask about anything still open.
    virtual void beforeexit() {}

    void SetUp() override
    {
        ZuInFolder<ZuDriverTest>::SetUp();
        zu_mem_nofreelist();
        zu_winbox_clearanswer();
        beforeinstall();
        zu_baseed_install();
        blocks = zu_lowmem_getnbusedblock();
    }
    void TearDown() override
    {
        zu_file_safehook = nullptr;
        beforeexit();
        EXPECT_EQ(zu_winbox_getnbanswer(), 0) << "a dialog the test answered did not open";
        zu_winbox_clearanswer();
        zu_baseed_exit();
        EXPECT_EQ(zu_lowmem_getnbusedblock(), blocks) << "blocks left behind";
        zu_baseed_uninstall();
        afteruninstall();
        ZuInFolder<ZuDriverTest>::TearDown();
    }
};
