/*
 * Turns a report's connection string into Base64 text and back, using a 16-byte key derived from a
 * pass phrase stored in the settings. EncipherConnectionString and DecipherConnectionString read
 * that phrase and hash it through KeyFromPassPhrase/KeyHash. They then run BlowfishString, which
 * chains BlowfishStream and the Base64 coders through in-memory streams, in opposite orders for
 * the two directions. KeyHash feeds the bytes into a KeyHashState, keys a MixerContext from its
 * mixing state and enciphers the state's 256-byte pool with it. The block stage is built by
 * BlowfishInit from the key, and BlowfishStream pads its last block with a byte count. No state
 * persists between calls; the key is derived again on every call.
 */
#include "report/connection_cipher.h"

#include "base/byte_stream.h"
#include "base/settings_store.h"

#include <algorithm>
#include <cstring>

namespace omx::report
{

namespace
{

// The first 64 words of the hexadecimal expansion of pi's fraction: the
// start of the block stage's initial P array (18 words) and of its first
// S-box, and the key hash's initial pool (256 bytes).
constexpr std::uint32_t PiWords[64] = { 0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344, 0xA4093822,
    0x299F31D0, 0x082EFA98, 0xEC4E6C89, 0x452821E6, 0x38D01377, 0xBE5466CF, 0x34E90C6C, 0xC0AC29B7,
    0xC97C50DD, 0x3F84D5B5, 0xB5470917, 0x9216D5D9, 0x8979FB1B, 0xD1310BA6, 0x98DFB5AC, 0x2FFD72DB,
    0xD01ADFB7, 0xB8E1AFED, 0x6A267E96, 0xBA7C9045, 0xF12C7F99, 0x24A19947, 0xB3916CF7, 0x0801F2E2,
    0x858EFC16, 0x636920D8, 0x71574E69, 0xA458FEA3, 0xF4933D7E, 0x0D95748F, 0x728EB658, 0x718BCD58,
    0x82154AEE, 0x7B54A41D, 0xC25A59B5, 0x9C30D539, 0x2AF26013, 0xC5D1B023, 0x286085F0, 0xCA417918,
    0xB8DB38EF, 0x8E79DCB0, 0x603A180E, 0x6C9E0E8B, 0xB01E8A3E, 0xD71577C1, 0xBD314B27, 0x78AF2FDA,
    0x55605C60, 0xE65525F3, 0xAA55AB94, 0x57489862, 0x63E81440, 0x55CA396A, 0x2AAB10B6, 0xB4CC5C34,
    0x1141E8CE, 0xA15486AF, 0x7C72E993 };

// Our fixed choices for the key hash: the initial mixing state and the
// salts of the mixer's key schedule. Stored report files depend on them.
constexpr std::uint32_t KeyHashInitial[4] = { 0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A };
// There is one salt per pass of MixerBlockInit, XORed into the first key word of that pass.
constexpr std::uint32_t MixerSalt[4] = { 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19 };

// A character's index in this string is its 6-bit value; base64Value finds it with strchr.
const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reads little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t loadLe(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
        | std::uint32_t(p[3]) << 24;
}

void storeLe(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Four rounds of the hash's add-xor-shift mixing over its state.
void mixWords(std::uint32_t w[4])
{
    // The four rounds work on locals, and the words are written back in reverse order, so w[0]
    // receives d.
    std::uint32_t a = w[0], b = w[1], c = w[2], d = w[3];
    for (int round = 0; round < 4; ++round) {
        d += a;
        a += d;
        d ^= d >> 7;
        c += d;
        d += c;
        c ^= c << 13;
        b += c;
        c += b;
        b ^= b >> 17;
        a += b;
        b += a;
        a ^= a << 9;
        d += a;
        a += d;
        d ^= d >> 3;
        c += d;
        d += c;
        c ^= c << 7;
        b += c;
        c += b;
        b ^= a >> 15;
        a += b;
        b += a;
        a ^= a << 11;
    }
    w[0] = d;
    w[1] = c;
    w[2] = b;
    w[3] = a;
}

// i is the next pool byte to XOR, and it wraps at 256. j counts the input bytes already folded
// into w since the last mix (0 to 7). Every input byte goes both into the pool and into w.
struct KeyHashState {
    int i = 0;
    std::uint8_t pool[256];
    int j = 0;
    std::uint32_t w[4];

    KeyHashState()
    {
        // The pool gets the 64 table words in big-endian byte order, 4 bytes each, for 256 bytes
        // in all.
        for (int k = 0; k < 64; ++k) {
            pool[4 * k] = std::uint8_t(PiWords[k] >> 24);
            pool[4 * k + 1] = std::uint8_t(PiWords[k] >> 16);
            pool[4 * k + 2] = std::uint8_t(PiWords[k] >> 8);
            pool[4 * k + 3] = std::uint8_t(PiWords[k]);
        }
        std::copy(std::begin(KeyHashInitial), std::end(KeyHashInitial), w);
    }

    void update(const std::uint8_t* data, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint8_t b = data[k];
            pool[i] ^= b;
            // Input longer than 256 bytes wraps around and XORs onto the start of the pool again.
            i = (i + 1) & 255;
            // The key block is the first 8 bytes of w[0] and w[1].
            const int word = j / 4, shift = (j % 4) * 8;
            // Byte j lands in word j/4 at bit 8*(j%4). For example, j = 5 goes into w[1], shifted
            // by 8.
            w[word] ^= std::uint32_t(b) << shift;
            if (++j == 8) {
                mixWords(w);
                j = 0;
            }
        }
    }
};

} // namespace

// ---- block stage -----------------------------------------------------------

void BlowfishBlock(const BlowfishContext& ctx, BlowfishBlockData& block, bool)
{
    // Every F term of the rounds is fed the block as it was on entry, so
    // each is applied eight times and cancels: the block is combined with
    // the even and the odd P words only, in either direction.
    std::uint32_t even = 0, odd = 0;
    // The nine even-indexed words (P[0] to P[16]) and the nine odd ones (P[1] to P[17]) are folded
    // separately.
    for (int i = 0; i < 18; i += 2) {
        even ^= ctx.P[i];
        odd ^= ctx.P[i + 1];
    }
    block.L ^= even;
    block.R ^= odd;
}

void BlowfishInit(const CipherKey& key, BlowfishContext& ctx)
{
    // P starts as the first 18 table words.
    std::copy(PiWords, PiWords + 18, ctx.P.begin());
    std::size_t k = 0;
    for (auto& p : ctx.P) {
        std::uint32_t word = 0;
        for (int b = 0; b < 4; ++b) {
            // Key bytes are taken cyclically, four per word, in big-endian order. The 18 words use
            // 72 bytes, so a 16-byte key is read four and a half times.
            word = word << 8 | key[k];
            k = (k + 1) % key.size();
        }
        p ^= word;
    }
    // The block starts at zero. Each call reads P as it stands, so every pair written here also
    // changes the blocks produced for the later pairs.
    BlowfishBlockData block;
    for (int i = 0; i < 18; i += 2) {
        BlowfishBlock(ctx, block, true);
        ctx.P[i] = block.L;
        ctx.P[i + 1] = block.R;
    }
}

// ---- stream stage ----------------------------------------------------------

namespace
{

void transform(const BlowfishContext& ctx, std::uint8_t bytes[8])
{
    // Bytes 0-3 and 4-7 are loaded little-endian into L and R and stored back the same way, so the
    // block value acts bytewise on the 8 bytes.
    BlowfishBlockData block { loadLe(bytes), loadLe(bytes + 4) };
    BlowfishBlock(ctx, block, true);
    storeLe(bytes, block.L);
    storeLe(bytes + 4, block.R);
}

[[noreturn]] void invalidFormat()
{
    throw ECipherException("Invalid file format");
}

} // namespace

void BlowfishStream(Stream& in, Stream& out, const CipherKey& key, bool encrypt)
{
    BlowfishContext ctx;
    BlowfishInit(key, ctx);
    // Only the bytes from the current position onward are processed; max with 0 covers a position
    // beyond the end.
    const std::int64_t size = std::max<std::int64_t>(0, in.size() - in.position());
    // Deciphering holds back the last block, because that block carries the byte count. For
    // example, 20 input bytes encipher as two full blocks plus a third block holding 4 bytes and
    // the count 4, giving 24 bytes. Deciphering those 24 bytes copies two blocks and then decodes
    // the third. Empty input to the decipherer gives -1 blocks, and the final read then fails.
    std::int64_t blocks = size / 8 - (encrypt ? 0 : 1);
    std::uint8_t buf[8];
    for (std::int64_t n = 0; n < blocks; ++n) {
        if (in.read(buf, 8) != 8)
            invalidFormat();
        transform(ctx, buf);
        out.write(buf, 8);
    }
    // Zeroing makes the unused bytes of the last block zero before the leftover bytes are read
    // into it.
    std::memset(buf, 0, sizeof buf);
    if (encrypt) {
        const std::size_t rest = static_cast<std::size_t>(size % 8);
        if (in.read(buf, rest) != rest)
            invalidFormat();
        // rest is at most 7, so byte 7 is always free for the count. Empty input still produces
        // one block, with count 0.
        buf[7] = static_cast<std::uint8_t>(rest);
        transform(ctx, buf);
        out.write(buf, 8);
    } else {
        if (in.read(buf, 8) != 8)
            invalidFormat();
        transform(ctx, buf);
        // A count above 7 cannot come from the encipherer: damaged data.
        if (buf[7] > 7)
            invalidFormat();
        // Only the counted bytes of the last block are written; the padding is dropped.
        out.write(buf, buf[7]);
    }
}

// ---- Base64 ----------------------------------------------------------------

void Base64EncodeStream(Stream& in, Stream& out)
{
    // 45 is a multiple of 3, so only the last, short chunk can need "=" padding. Each full chunk
    // yields 60 characters.
    std::uint8_t chunk[45];
    for (;;) {
        const std::size_t n = in.read(chunk, sizeof chunk);
        if (n == 0)
            break;
        std::string text;
        for (std::size_t k = 0; k < n; k += 3) {
            const std::uint32_t b0 = chunk[k];
            // Missing bytes count as zero, and their digits become "=". For example, the single
            // byte 0x4D encodes as "TQ==".
            const std::uint32_t b1 = k + 1 < n ? chunk[k + 1] : 0;
            const std::uint32_t b2 = k + 2 < n ? chunk[k + 2] : 0;
            const std::uint32_t v = b0 << 16 | b1 << 8 | b2;
            text += Base64Digits[v >> 18];
            text += Base64Digits[(v >> 12) & 63];
            text += k + 1 < n ? Base64Digits[(v >> 6) & 63] : '=';
            text += k + 2 < n ? Base64Digits[v & 63] : '=';
        }
        out.write(text.data(), text.size());
        // A short read marks the end, so no further read is attempted.
        if (n < sizeof chunk)
            break;
    }
}

namespace
{
int base64Value(char c)
{
    // strchr also matches the string's terminating NUL, so '\0' needs its own check. '=' is not in
    // the alphabet and throws wherever a digit is required.
    const char* p = std::strchr(Base64Digits, c);
    if (c == '\0' || p == nullptr)
        throw Base64Error("Invalid Base64 Character");
    return static_cast<int>(p - Base64Digits);
}
} // namespace

void Base64DecodeStream(Stream& in, Stream& out)
{
    // 88 is a multiple of 4, so a full chunk never splits a group; a group that is cut short can
    // only come from the end of the input.
    char chunk[88];
    for (;;) {
        const std::size_t n = in.read(chunk, sizeof chunk);
        for (std::size_t k = 0; k < n; k += 4) {
            if (k + 4 > n)
                throw Base64Error("Invalid Base64 Character");
            const char* g = chunk + k;
            int count = 3;
            // "xx==" decodes to one byte and "xxx=" to two. A "=" in the third place without one
            // in the fourth throws.
            if (g[2] == '=') {
                if (g[3] != '=')
                    throw Base64Error("Invalid Base64 Character");
                count = 1;
            } else if (g[3] == '=') {
                count = 2;
            }
            std::uint32_t v
                = std::uint32_t(base64Value(g[0])) << 18 | std::uint32_t(base64Value(g[1])) << 12;
            if (count >= 2)
                v |= std::uint32_t(base64Value(g[2])) << 6;
            if (count == 3)
                v |= std::uint32_t(base64Value(g[3]));
            const std::uint8_t bytes[3]
                = { std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v) };
            out.write(bytes, static_cast<std::size_t>(count));
        }
        if (n < sizeof chunk)
            break;
    }
}

std::string BlowfishString(std::string_view text, const CipherKey& key, bool encrypt)
{
    // Enciphering runs the block stream and then Base64; deciphering decodes Base64 and then runs
    // the block stream. The middle stream is rewound so that the second stage reads from its
    // start.
    MemoryStream source(std::vector<std::uint8_t>(text.begin(), text.end()));
    MemoryStream middle, result;
    if (encrypt) {
        BlowfishStream(source, middle, key, true);
        middle.setPosition(0);
        Base64EncodeStream(middle, result);
    } else {
        Base64DecodeStream(source, middle);
        middle.setPosition(0);
        BlowfishStream(middle, result, key, false);
    }
    const auto& bytes = result.data();
    return std::string(bytes.begin(), bytes.end());
}

// ---- key hash --------------------------------------------------------------

void MixerBlockInit(
    const std::array<std::uint8_t, 16>& key, MixerContext& ctx, int rounds, bool encrypt)
{
    // Rounds is clamped to 4..16; the 32 round keys are two per round for up to 16 rounds.
    ctx.Rounds = std::clamp(rounds, 4, 16);
    const std::uint32_t k[4]
        = { loadLe(&key[0]), loadLe(&key[4]), loadLe(&key[8]), loadLe(&key[12]) };
    // The four passes of eight steps always fill all 32 keys, whatever the round count.
    for (int pass = 0; pass < 4; ++pass) {
        std::uint32_t a = k[0] ^ MixerSalt[pass], b = k[1], c = k[2], d = k[3];
        for (int step = 0; step < 8; ++step) {
            a += b;
            d ^= a;
            d ^= d >> 7;
            c += d;
            b ^= c;
            b ^= b << 13;
            a += b;
            d ^= a >> 17;
            c += d ^ (d << 5);
            ctx.RoundKeys[static_cast<std::size_t>(pass * 8 + step)] = a ^ c;
            const std::uint32_t t = a;
            a = b;
            b = c;
            c = d;
            d = t;
        }
    }
    if (!encrypt) {
        // Round keys go in pairs; deciphering runs the used rounds backwards.
        for (int r = 0; r < ctx.Rounds / 2; ++r) {
            const int s = ctx.Rounds - 1 - r;
            std::swap(ctx.RoundKeys[2 * r], ctx.RoundKeys[2 * s]);
            std::swap(ctx.RoundKeys[2 * r + 1], ctx.RoundKeys[2 * s + 1]);
        }
    }
}

void MixerBlockEncrypt(const MixerContext& ctx, std::array<std::uint32_t, 4>& block)
{
    // Words 0 and 1 form the left half and words 2 and 3 the right half. Each round changes only
    // the right half and then swaps the halves.
    std::uint32_t l0 = block[0], l1 = block[1], r0 = block[2], r1 = block[3];
    for (int round = 0; round < ctx.Rounds; ++round) {
        std::uint32_t t0 = l0 + ctx.RoundKeys[2 * round];
        std::uint32_t t1 = l1 ^ ctx.RoundKeys[2 * round + 1];
        t0 ^= t1 << 9;
        t1 += t0 >> 11;
        t0 += t1 ^ (t1 >> 5);
        t1 ^= t0 << 7;
        r0 ^= t0;
        r1 ^= t1;
        std::swap(l0, r0);
        std::swap(l1, r1);
    }
    block = { r0, r1, l0, l1 }; // the last swap undone
}

void KeyHash(std::uint8_t* key, std::size_t keyLength, const void* data, std::size_t dataLength)
{
    KeyHashState state;
    state.update(static_cast<const std::uint8_t*>(data), dataLength);
    std::uint8_t pad[8] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    // The padding is a 1 followed by zeros, enough to bring j to 8, so one final mix always
    // happens. After 11 data bytes j is 3, and 5 pad bytes follow. If j is already 0, a full
    // 8-byte pad block is added. The pad bytes also enter the pool.
    state.update(pad, static_cast<std::size_t>(8 - state.j));
    std::array<std::uint8_t, 16> mixKey;
    // The four mixing words, stored little-endian, become the mixer's 16-byte key.
    for (int w = 0; w < 4; ++w)
        storeLe(&mixKey[static_cast<std::size_t>(4 * w)], state.w[w]);
    MixerContext mixer;
    MixerBlockInit(mixKey, mixer, 8, true);
    // The 16 blocks of 16 bytes cover the whole 256-byte pool, and each block is enciphered in
    // place with 8 rounds.
    for (int b = 0; b < 16; ++b) {
        std::uint8_t* p = state.pool + 16 * b;
        std::array<std::uint32_t, 4> block
            = { loadLe(p), loadLe(p + 4), loadLe(p + 8), loadLe(p + 12) };
        MixerBlockEncrypt(mixer, block);
        for (int w = 0; w < 4; ++w)
            storeLe(p + 4 * w, block[static_cast<std::size_t>(w)]);
    }
    // At most 256 bytes are copied. A 16-byte CipherKey takes the first 16 bytes of the enciphered
    // pool.
    std::memcpy(key, state.pool, std::min<std::size_t>(keyLength, 256));
}

void KeyFromPassPhrase(std::uint8_t* key, std::size_t keyLength, std::string_view passPhrase)
{
    KeyHash(key, keyLength, passPhrase.data(), passPhrase.size());
}

// ---- report connection strings ---------------------------------------------

std::string ReportPassPhrase()
{
    SettingsStore settings;
    // The setting is read on every call, so a changed pass phrase takes effect with the next
    // encipher or decipher.
    return settings.readString(ReportPassPhraseKey, ReportPassPhraseName, DefaultReportPassPhrase);
}

namespace
{
CipherKey reportKey()
{
    CipherKey key;
    KeyFromPassPhrase(key.data(), key.size(), ReportPassPhrase());
    return key;
}
} // namespace

std::string EncipherConnectionString(std::string_view connection)
{
    return BlowfishString(connection, reportKey(), true);
}

std::string DecipherConnectionString(std::string_view stored)
{
    // `stored` must be Base64 produced by the encipherer. Base64Error and ECipherException pass
    // through to the caller.
    return BlowfishString(stored, reportKey(), false);
}

} // namespace omx::report
