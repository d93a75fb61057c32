// Text documents: lines with colour and picture index, copies, packing in
// place.
#include "zu_test.h"

#include <cstring>
#include <string>

namespace {

using TextDocumentTest = ZuDriverTest;

std::string lineof(zu_twbtexteditor *d, int i)
{
    char *text = nullptr;
    zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, i);
    return text == nullptr ? std::string("<null>") : std::string(text);
}

TEST_F(TextDocumentTest, LinesInsertAtTheirPlace)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 0);
    zu_winbox_texteditorinsertline(d, "b", 0xF800, -1, -1);
    zu_winbox_texteditorinsertline(d, "d", 5, 0, 1); // line count: appends
    zu_winbox_texteditorinsertline(d, "a", -1, -1, 0);
    zu_winbox_texteditorinsertline(d, "c", -1, -1, 2);
    zu_winbox_texteditorinsertline(d, "never", -1, -1, 5);
    zu_winbox_texteditorinsertline(d, "never", -1, -1, -2);
    ASSERT_EQ(zu_winbox_texteditorgetnbline(d), 4);
    EXPECT_EQ(lineof(d, 0) + lineof(d, 1) + lineof(d, 2) + lineof(d, 3), "abcd");

    char *text = nullptr;
    int32_t color = 0, picture = 0;
    zu_winbox_texteditorgetline(d, &text, &color, &picture, 1);
    EXPECT_EQ(color, 0xF800);
    EXPECT_EQ(picture, -1);
    zu_winbox_texteditorgetline(d, &text, &color, &picture, 3);
    EXPECT_EQ(color, 5);
    EXPECT_EQ(picture, -1); // no picture 0 in this document
    // The text is the line's own cell.
    strcpy(text, "D");
    EXPECT_EQ(lineof(d, 3), "D");

    zu_winbox_texteditorgetline(d, &text, &color, &picture, 4);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(color, 0);
    EXPECT_EQ(picture, 0);
    zu_winbox_texteditorgetline(nullptr, &text, nullptr, nullptr, 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(zu_winbox_texteditorgetnbline(nullptr), 0);

    std::string longline(600, 'x');
    zu_winbox_texteditorinsertline(d, longline.c_str(), -1, -1, -1);
    EXPECT_EQ(lineof(d, 4), longline.substr(0, 511));
    zu_winbox_texteditorfree(d);
    zu_winbox_texteditorfree(nullptr);
}

TEST_F(TextDocumentTest, CopiesAreDeep)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorsetname(d, "notes");
    zu_winbox_texteditorinsertline(d, "one", 1, -1, -1);
    zu_winbox_texteditorinsertline(d, "two", 2, -1, -1);
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_STREQ(zu_winbox_texteditorgetname(c), "notes");
    EXPECT_EQ(zu_winbox_texteditorgetname(c), reinterpret_cast<char *>(c));
    ASSERT_EQ(zu_winbox_texteditorgetnbline(c), 2);
    char *text = nullptr;
    zu_winbox_texteditorgetline(c, &text, nullptr, nullptr, 0);
    strcpy(text, "changed");
    EXPECT_EQ(lineof(d, 0), "one");
    int32_t color = 0;
    zu_winbox_texteditorgetline(c, nullptr, &color, nullptr, 1);
    EXPECT_EQ(color, 2);
    EXPECT_EQ(zu_winbox_texteditorcopy(nullptr), nullptr);
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorfree(d);
}

TEST_F(TextDocumentTest, PackedDocumentsUnpackOnAccess)
{
    zu_twbtexteditor *d = zu_winbox_texteditornew();
    zu_winbox_texteditorcrunch(d, 3);
    EXPECT_EQ(d->pack, 0); // nothing to pack
    for (int i = 0; i < 50; i++) {
        std::string text = "line " + std::to_string(i);
        zu_winbox_texteditorinsertline(d, text.c_str(), i * 7, -1, -1);
    }
    // Leftovers after a line's end are cleared before packing.
    char *text = nullptr;
    zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 3);
    strcpy(text, "a much longer text");
    text[0] = 0;
    strcpy(text, "line 3");
    for (int method = 1; method <= 5; method++) {
        zu_winbox_texteditorcrunch(d, method);
        EXPECT_EQ(d->pack, method);
        EXPECT_LT(d->linesize, 50 * 512);
        EXPECT_EQ(zu_winbox_texteditorgetnbline(d), 50);
        // Any line access brings the document back to plain lines.
        int32_t color = 0;
        zu_winbox_texteditorgetline(d, &text, &color, nullptr, 49);
        EXPECT_EQ(d->pack, 0);
        EXPECT_EQ(d->linesize, 50 * 512);
        EXPECT_STREQ(text, "line 49");
        EXPECT_EQ(color, 49 * 7);
        zu_winbox_texteditorgetline(d, &text, nullptr, nullptr, 3);
        EXPECT_STREQ(text, "line 3");
        for (int k = 7; k < 512; k++)
            ASSERT_EQ(text[k], 0) << "method " << method << " byte " << k;
    }
    zu_winbox_texteditorcrunch(d, 9); // not a byte method: nothing
    EXPECT_EQ(d->pack, 0);
    zu_winbox_texteditorcrunch(d, 2);
    zu_twbtexteditor *c = zu_winbox_texteditorcopy(d);
    EXPECT_EQ(d->pack, 0);
    EXPECT_EQ(lineof(c, 10), "line 10");
    zu_winbox_texteditorcrunch(c, 5);
    zu_winbox_texteditorinsertline(c, "new", -1, -1, 0);
    EXPECT_EQ(lineof(c, 0) + lineof(c, 1), "newline 0");
    zu_winbox_texteditorfree(c);
    zu_winbox_texteditorcrunch(d, 4);
    zu_winbox_texteditorfree(d); // a packed document frees its blocks
}

} // namespace
