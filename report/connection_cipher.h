#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The cipher that keeps a report's connection string in its file: a
// 64-bit block stage keyed from a pass phrase, a stream stage that pads the
// last block with its byte count, and Base64 text. Pure functions; the pass
// phrase itself is a setting (ReportPassPhrase).
//
// The block stage has the key schedule and tables of the well-known 64-bit
// Feistel cipher, but every round reads the block as it was on entry, so a
// block is combined by XOR with one 8-byte value that depends only on the
// key and enciphering equals deciphering. Stored report files depend on
// exactly this.

namespace omx
{
class Stream;
} // namespace omx

namespace omx::report
{

using CipherKey = std::array<std::uint8_t, 16>;

// Enciphered data that ends inside a block ("Invalid file format").
class ECipherException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A character that is not a Base64 digit where one is needed.
class Base64Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Block stage. The key schedule fills P from the key and from blocks
// enciphered with the P array of the moment; the four S-boxes of the
// schedule cannot change any block's result here and are not kept.
struct BlowfishContext {
    std::array<std::uint32_t, 18> P {};
};
struct BlowfishBlockData {
    std::uint32_t L = 0; // bytes 0-3, little-endian
    std::uint32_t R = 0; // bytes 4-7
};
void BlowfishInit(const CipherKey& key, BlowfishContext& context);
void BlowfishBlock(const BlowfishContext& context, BlowfishBlockData& block, bool encrypt);

// Stream stage, from `in`'s position to its end. Enciphering writes
// (size div 8 + 1) blocks, the last holding the rest and its count in byte
// 7; deciphering reverses it. Throws ECipherException for data that ends
// inside a block or whose last block names more than 7 bytes.
void BlowfishStream(Stream& in, Stream& out, const CipherKey& key, bool encrypt);

// Base64 with "=" padding and no line breaks. Decoding throws Base64Error.
void Base64EncodeStream(Stream& in, Stream& out);
void Base64DecodeStream(Stream& in, Stream& out);

// Encrypt: bytes in, Base64 text of the enciphered bytes out; decrypt: the
// reverse.
std::string BlowfishString(std::string_view text, const CipherKey& key, bool encrypt);

// String-to-key hash: a 256-byte pool seeded with pi's fraction, a 128-bit
// mixing state fed 8 bytes at a time, and a final pass of a 128-bit mixer
// cipher over the pool. Writes min(keyLength, 256) bytes.
void KeyHash(std::uint8_t* key, std::size_t keyLength, const void* data, std::size_t dataLength);
void KeyFromPassPhrase(std::uint8_t* key, std::size_t keyLength, std::string_view passPhrase);

// The 128-bit mixer cipher used by KeyHash: a Feistel network of
// 4 to 16 rounds over two pairs of 32-bit words.
struct MixerContext {
    std::array<std::uint32_t, 32> RoundKeys {};
    int Rounds = 8;
};
void MixerBlockInit(
    const std::array<std::uint8_t, 16>& key, MixerContext& context, int rounds, bool encrypt);
void MixerBlockEncrypt(const MixerContext& context, std::array<std::uint32_t, 4>& block);

// The pass phrase of report connection strings: the setting
// ReportPassPhraseKey / ReportPassPhraseName, "qw7rt3zp9mx" when unset.
inline constexpr std::string_view ReportPassPhraseKey
    = "Software\\Varnel\\Tessary\\Ombrexa\\Reports";
inline constexpr std::string_view ReportPassPhraseName = "ConnectionPassPhrase";
inline constexpr std::string_view DefaultReportPassPhrase = "qw7rt3zp9mx";
std::string ReportPassPhrase();

// The connection string of a report file, enciphered with the key of the
// pass phrase setting, and back.
std::string EncipherConnectionString(std::string_view connection);
std::string DecipherConnectionString(std::string_view stored);

} // namespace omx::report
