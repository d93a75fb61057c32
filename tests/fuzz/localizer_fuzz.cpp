// Reads arbitrary bytes as a dialogue file. Every entry keeps its limits
// (identifier 15 characters, voice 31, text 511 units, each terminated),
// its index is its position, there is at most one entry per two bytes,
// and every entry queues and leaves the subtitle ring again.
// Input: the bytes themselves.
#include "zu_fuzz.h"

#include "zu_filememory.h"
#include "zu_localizer.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Units of a 16-bit text up to its terminator; -1 when none within limit.
int units(const uint16_t *text, int limit)
{
    for (int i = 0; i < limit; i++)
        if (text[i] == 0) return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    zu_fuzz_start("localizer_fuzz");
    zu_localizer_install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20)) return 0;
    zu_filememory_directinstall("fuzz.dlg", data, (int)size);
    zu_localizer_free();
    zu_localizer_load("fuzz.dlg");
    zu_filememory_uninstall("fuzz.dlg");

    int n = zu_localizer_getnbid();
    if (n < 0 || (size_t)n > size / 2) abort();
    for (int i = 0; i < n; i++) {
        const char *id = zu_localizer_getidname(i);
        const char *voice = zu_localizer_getsound(i);
        const uint16_t *text = zu_localizer_getunicode(i);
        if (id == nullptr || voice == nullptr || text == nullptr) abort();
        if (strnlen(id, 16) > 15 || strnlen(voice, 32) > 31 || units(text, 512) < 0) abort();
        int found = zu_localizer_getnamedid(id);
        if (found < 0 || found > i) abort();
        // The ring keeps 15 at most; empty it whenever it fills.
        zu_localizer_newsubtitle(nullptr, i, 0);
        if (i % 15 == 14) {
            while (zu_localizer_getcurrentsubtitle() != -1)
                zu_localizer_deletecurrentsubtitle();
        }
    }
    zu_localizer_deleteallactivesubtitle();
    if (zu_localizer_getcurrentsubtitle() != -1) abort();
    return 0;
}

// Dialogue files in 16-bit little-endian units: comments, both quotes and
// doubled ones, tabs, carriage returns, a long line, odd byte counts, an
// unclosed quote and an unclosed block comment, with and without a mark.
void zu_fuzz_seeds(const char *folder)
{
    auto utf16 = [](const std::u16string &text, bool bom) {
        zu_fuzz_bytes b;
        if (bom) b = {0xFF, 0xFE};
        for (char16_t c : text) {
            b.push_back((uint8_t)(c & 255));
            b.push_back((uint8_t)(c >> 8));
        }
        return b;
    };
    const std::u16string lines = u"; first room\r\n"
                                 u"hello\tvoice1.wav, \"Hello, world; \"\"friend\"\"\", 2500\r\n"
                                 u"// a comment\r\n"
                                 u"bye voice2.wav,'It''s late /* kept */',1200 /* gone */\r\n"
                                 u"\r\n"
                                 u"onlyid\n"
                                 u"r\u00E9sum\u00E9 v3, \"\u00C7a va \u2014 \u2713\", 700\n";
    zu_fuzz_writeseed(folder, "lines.dlg", utf16(lines, true));
    zu_fuzz_writeseed(folder, "nomark.dlg", utf16(lines, false));
    zu_fuzz_writeseed(folder, "long.dlg",
                      utf16(u"long v, " + std::u16string(600, u'a') + u", 3\r\nafter w, \"x\", 4", true));
    zu_fuzz_bytes odd = utf16(u"a v, \"t\", 1", true);
    odd.push_back(0x41);
    zu_fuzz_writeseed(folder, "odd.dlg", odd);
    zu_fuzz_writeseed(folder, "open.dlg", utf16(u"a v, \"never closed\r\nb /* w, \"x\", 2\r\nc 'open", true));
}
