// Keyed scrambler: the mode 1 example, round trips in both modes, public
// keys, and the cases that leave data alone.
#include "zu_test.h"

#include "zu_crypt.h"

#include <cstring>
#include <vector>

namespace {

// The i >> 3 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is 32.
// Byte 8 is 8 * 37 + 1 = 297, stored as 41.
std::vector<uint8_t> pattern(int n)
{
    std::vector<uint8_t> v(n);
    for (int i = 0; i < n; i++) v[i] = (uint8_t)(i * 37 + (i >> 3));
    return v;
}

TEST(Crypt, ModeOneOneCharacterKeyExample)
{
    // With zero input the output shows what the key alone contributes at each position.
    uint8_t d[4] = {0, 0, 0, 0};
    zu_crypt_encrypt(4, d, "\x65", 1);
    EXPECT_EQ(d[0], 0x65);
    EXPECT_EQ(d[1], (uint8_t)(2 * 0x65));
    // The products wrap at 256, so the cast is needed: 3 * 0x65 is 303, and the byte holds 47.
    EXPECT_EQ(d[2], (uint8_t)(3 * 0x65));
    EXPECT_EQ(d[3], (uint8_t)(4 * 0x65));
}

TEST(Crypt, RoundTripsInBothModes)
{
    const char *keys[] = {"k", "velkoran", "a much longer key with spaces and \xE9 high bytes"};
    for (const char *key : keys) {
        for (int n : {1, 7, 100, 1000}) {
            auto original = pattern(n), data = original;
            zu_crypt_encrypt(n, data.data(), key, 1);
            EXPECT_NE(data, original);
            // Mode 1 undoes itself with the same key, and the return value is the key's length,
            // not the number of bytes handled.
            EXPECT_EQ(zu_crypt_decrypt(n, data.data(), key, 1), (int)strlen(key));
            EXPECT_EQ(data, original);

            tstr pub;
            zu_crypt_generatepublickey(key, pub, 2);
            data = original;
            zu_crypt_encrypt(n, data.data(), key, 2);
            EXPECT_NE(data, original);
            // Decryption works in place, so the scrambled bytes are copied first for the attempt
            // with the wrong key.
            auto scrambled = data;
            zu_crypt_decrypt(n, data.data(), pub, 2);
            EXPECT_EQ(data, original) << key << " " << n;
            // A single byte could match the original by chance, so the length of 1 is left out
            // here.
            if (n >= 7) {
                zu_crypt_decrypt(n, scrambled.data(), key, 2); // the private key does not unscramble
                EXPECT_NE(scrambled, original);
            }
        }
    }
}

TEST(Crypt, ConsecutivePiecesKeepTheStream)
{
    // Unscrambling in one piece from the start is the only supported way;
    // scrambling twice from the start must give the same bytes.
    auto a = pattern(64), b = pattern(64);
    zu_crypt_encrypt(64, a.data(), "key", 2);
    // Any key position kept from the first call would make b differ from a.
    zu_crypt_encrypt(64, b.data(), "key", 2);
    EXPECT_EQ(a, b);
}

TEST(Crypt, PublicKeysArePrintableAndStable)
{
    tstr a, b, copy;
    zu_crypt_generatepublickey("secret key", a, 2);
    zu_crypt_generatepublickey("secret key", b, 2);
    EXPECT_STREQ(a, b);
    ASSERT_EQ(strlen(a), strlen("secret key"));
    // The range leaves out the space, 32, although the private key contains one.
    for (const char *c = a; *c; c++) EXPECT_TRUE(*c >= 33 && *c <= 126);
    EXPECT_STRNE(a, "secret key");
    zu_crypt_generatepublickey("secret key", copy, 1);
    EXPECT_STREQ(copy, "secret key");
    // Known contents make it visible that mode 3 writes nothing to the output.
    strcpy(copy, "untouched");
    zu_crypt_generatepublickey("secret key", copy, 3);
    EXPECT_STREQ(copy, "untouched");
}

TEST(Crypt, EmptyKeyOrModeZeroChangeNothing)
{
    auto original = pattern(32), data = original;
    zu_crypt_encrypt(32, data.data(), "", 1);
    zu_crypt_encrypt(32, data.data(), "key", 0);
    zu_crypt_encrypt(32, data.data(), "key", 7);
    EXPECT_EQ(data, original);
    EXPECT_EQ(zu_crypt_decrypt(32, data.data(), "", 2), 0);
    // The key length is returned even when the mode leaves the data alone.
    EXPECT_EQ(zu_crypt_decrypt(32, data.data(), "key", 0), 3);
    EXPECT_EQ(data, original);
}

using CryptBindTest = ZuDriverTest;

TEST_F(CryptBindTest, WrappersScrambleThroughTheBufferAddress)
{
    static uint8_t data[4];
    // The array is static and would keep scrambled bytes if the test ran again in the same
    // process.
    memset(data, 0, sizeof data);
    zu_twex *c = zu_testcall("game", "zu_crypt_encrypt",
                             {zu_testint(4), zu_testpointer(data), zu_teststring("string::\x02"), zu_testint(1)});
    zu_crypt_ginstall(c);
    zu_wex_callengine(c, 0);
    // The key is the single byte 2 after the "string::" prefix, so the fourth byte becomes 4 * 2 =
    // 8.
    EXPECT_EQ(data[3], 8);
    zu_wex_free(c);
}

} // namespace
