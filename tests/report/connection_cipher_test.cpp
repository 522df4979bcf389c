// The connection-string cipher: block, stream and Base64 stages, the key
// derived from the pass phrase (fixed by a test vector), and the pass
// phrase setting.
#include "report/connection_cipher.h"

#include "base/byte_stream.h"
#include "base/settings_store.h"
#include "report_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace omx::report;

namespace omx
{
namespace
{

// Writes each byte as two lower-case hex digits, in order; the three-char buffer holds the two
// digits and the NUL that snprintf adds. For example, the bytes 0x01 0x3c become "013c", and n of
// 0 gives an empty string.
std::string hex(const std::uint8_t* p, std::size_t n)
{
    std::string s;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// Derives a key that fills the whole CipherKey from the phrase. The same phrase always gives the
// same key, as the key test below checks.
CipherKey keyOf(std::string_view phrase)
{
    CipherKey key;
    KeyFromPassPhrase(key.data(), key.size(), phrase);
    return key;
}

// Runs only the stream stage, with no Base64, so the size of the result is the size of the cipher
// data. MemoryStream is built over the text's bytes and read from its start.
std::vector<std::uint8_t> run(std::string_view text, const CipherKey& key, bool encrypt)
{
    MemoryStream in(std::vector<std::uint8_t>(text.begin(), text.end()));
    MemoryStream out;
    BlowfishStream(in, out, key, encrypt);
    return out.data();
}

// These vectors fix our key-hash constants: report files written with the
// default pass phrase depend on them, so they must never change.
TEST(ConnectionCipher, TestVectorOfTheDefaultPassPhrase)
{
    const CipherKey key = keyOf(DefaultReportPassPhrase);
    EXPECT_EQ(hex(key.data(), key.size()), "013c408bf5389bbe59c977d0e7e5c0d9");
    EXPECT_EQ(
        BlowfishString("Data Source=orders.db;", key, true), "sl/9CbqhsA6EXexV9YC7HoRNpwz4yd99");
    // KeyFromPassPhrase takes any output length, so a 40-byte key fixes the derivation for a
    // length other than CipherKey's.
    std::uint8_t longKey[40];
    KeyFromPassPhrase(longKey, sizeof longKey, "");
    EXPECT_EQ(hex(longKey, sizeof longKey),
        "90cfc9400331769c6d3155d9e9190899d7848e0d4a180e6fca13cc5288bd863afb2b3e876096efaf");
}

TEST(ConnectionCipher, KeysDependOnEveryByteOfThePhrase)
{
    // Changing the last character, adding a trailing blank, or adding a ninth byte to an
    // eight-byte phrase each change the key, so every byte of the phrase takes part.
    const CipherKey a = keyOf("qw7rt3zp9mx");
    EXPECT_NE(a, keyOf("qw7rt3zp9my"));
    EXPECT_NE(a, keyOf("qw7rt3zp9mx "));
    EXPECT_NE(keyOf("12345678"), keyOf("123456781"));
    EXPECT_EQ(a, keyOf("qw7rt3zp9mx"));
}

TEST(ConnectionCipher, PaddingAndSizes)
{
    const CipherKey key = keyOf("k");
    struct Case {
        std::string text;
        std::size_t cipherBytes;
    };
    // Cipher size is (length / 8 + 1) * 8, so there is always at least one byte of padding: 0 and
    // 7 bytes give 8, 8 gives 16, and 17 gives 24. A text whose length is a multiple of 8 gets a
    // whole extra block.
    for (const Case& c : { Case { "", 8 }, Case { "1234567", 8 }, Case { "12345678", 16 },
             Case { std::string(17, 'z'), 24 } }) {
        const auto enciphered = run(c.text, key, true);
        EXPECT_EQ(enciphered.size(), c.cipherBytes) << c.text.size();
        // The round trip goes through Base64 as well, so the text that comes back is checked after
        // both stages.
        const std::string back = BlowfishString(BlowfishString(c.text, key, true), key, false);
        EXPECT_EQ(back, c.text);
    }
    const std::string empty = BlowfishString("", key, true);
    // Empty text still enciphers to 8 bytes. Base64 turns them into three four-character groups,
    // the last holding two bytes, so there are 12 characters ending in one '='.
    EXPECT_EQ(empty.size(), 12u);
    EXPECT_EQ(empty.back(), '=');
}

TEST(ConnectionCipher, BlockTwiceIsTheBlockAgain)
{
    BlowfishContext ctx;
    BlowfishInit(keyOf("phrase"), ctx);
    BlowfishBlockData block { 0x01234567, 0x89ABCDEF };
    BlowfishBlock(ctx, block, true);
    // The first call must change the pair, so the check that follows is not passed by a block that
    // was never touched.
    EXPECT_FALSE(block.L == 0x01234567 && block.R == 0x89ABCDEF);
    BlowfishBlock(ctx, block, true);
    EXPECT_EQ(block.L, 0x01234567u);
    EXPECT_EQ(block.R, 0x89ABCDEFu);
}

TEST(ConnectionCipher, DamagedInput)
{
    const CipherKey key = keyOf("k");
    // Decoded length 6: less than one block.
    EXPECT_THROW(BlowfishString("QUJDREVG", key, false), ECipherException);
    // Calls again to read the message; if nothing is thrown here, the EXPECT_THROW above has
    // already failed.
    try {
        BlowfishString("QUJDREVG", key, false);
    } catch (const ECipherException& e) {
        EXPECT_STREQ(e.what(), "Invalid file format");
    }
    // A comma, a newline, a length that is not a multiple of four, and '=' before the end are all
    // Base64 errors, which are a different type from a cipher error.
    for (const char* bad : { "QUJD,REVG", "QUJD\nREVG", "QUJ", "QU=D" }) {
        EXPECT_THROW(BlowfishString(bad, key, false), Base64Error) << bad;
    }
    // A last block whose count byte is above 7 cannot come from the cipher.
    MemoryStream in(std::vector<std::uint8_t>(8, 0xFF));
    MemoryStream raw;
    BlowfishStream(in, raw, key, true); // 16 bytes: the block and a padding block
    // Keeping only the first 8 bytes makes the data block the last block. It deciphers back to
    // 0xFF bytes, so its count byte, 0xFF, is above 7 and deciphering throws.
    std::vector<std::uint8_t> forged(raw.data().begin(), raw.data().begin() + 8);
    MemoryStream forgedIn(forged), out;
    EXPECT_THROW(BlowfishStream(forgedIn, out, key, false), ECipherException);
}

TEST(ConnectionCipher, Base64MatchesTheStandardAlphabet)
{
    struct Case {
        std::string bytes, text;
    };
    for (const Case& c :
        { Case { "", "" }, Case { "f", "Zg==" }, Case { "fo", "Zm8=" }, Case { "foo", "Zm9v" },
            Case { "foob", "Zm9vYg==" }, Case { "\xff\xfe\xfd", "//79" } }) {
        MemoryStream in(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())), out;
        Base64EncodeStream(in, out);
        EXPECT_EQ(std::string(out.data().begin(), out.data().end()), c.text);
        MemoryStream textIn(std::vector<std::uint8_t>(c.text.begin(), c.text.end())), back;
        Base64DecodeStream(textIn, back);
        EXPECT_EQ(std::string(back.data().begin(), back.data().end()), c.bytes);
    }
    // Long input crosses the 45-byte and 88-character chunks.
    std::string big;
    for (int i = 0; i < 1000; ++i)
        big += char(i * 7);
    MemoryStream in(std::vector<std::uint8_t>(big.begin(), big.end())), text, back;
    Base64EncodeStream(in, text);
    // 1000 bytes make 334 groups of three (the last one partial), and 334 * 4 is 1336, so the
    // encoder puts no separators between its chunks.
    EXPECT_EQ(text.size(), 1336);
    // Rewinds the stream that was just written; without this, decoding would start at its end.
    text.setPosition(0);
    Base64DecodeStream(text, back);
    EXPECT_EQ(std::string(back.data().begin(), back.data().end()), big);
}

TEST(ConnectionCipher, PassPhraseIsASetting)
{
    // Inside this folder no phrase is stored, so ReportPassPhrase falls back to the default.
    test::ScopedSettingsFolder folder;
    EXPECT_EQ(ReportPassPhrase(), DefaultReportPassPhrase);
    const std::string withDefault = EncipherConnectionString("DSN=sales");
    EXPECT_EQ(withDefault, BlowfishString("DSN=sales", keyOf(DefaultReportPassPhrase), true));

    // The new phrase takes effect on the next call. Deciphering reads the same setting, so it
    // undoes the enciphering done with this phrase.
    SettingsStore().writeString(ReportPassPhraseKey, ReportPassPhraseName, "another phrase");
    EXPECT_EQ(ReportPassPhrase(), "another phrase");
    const std::string withOwn = EncipherConnectionString("DSN=sales");
    EXPECT_NE(withOwn, withDefault);
    EXPECT_EQ(DecipherConnectionString(withOwn), "DSN=sales");
}

} // namespace
} // namespace omx
