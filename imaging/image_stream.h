#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace omx::imaging
{

// A seekable byte stream as the picture readers and writers see it. Reads
// past the end return fewer bytes (0 at the end); positions are absolute
// byte offsets from the stream's first byte.
class ImageStream
{
public:
    virtual ~ImageStream() = default;

    // Reads up to `count` bytes into `buffer`; returns the count read.
    virtual size_t read(void* buffer, size_t count) = 0;
    // Writes `count` bytes; returns the count written (fewer on failure).
    virtual size_t write(const void* buffer, size_t count) = 0;
    virtual int64_t position() const = 0;
    // Moves to `pos` (0 <= pos; a position past the end is allowed and
    // reads nothing). Returns false for a negative position.
    virtual bool seek(int64_t pos) = 0;
    virtual int64_t size() const = 0;

    int64_t remaining() const;
    // The `count` bytes at `pos` when the stream holds them in memory (valid
    // while the stream lives unchanged); nullptr otherwise.
    virtual const uint8_t* directBytes(int64_t pos, size_t count) const { return nullptr; }
    bool skip(int64_t count) { return seek(position() + count); }
    // True when all `count` bytes were read.
    bool readExact(void* buffer, size_t count) { return read(buffer, count) == count; }
};

// A stream over bytes in memory. Either a read-only view of bytes owned by
// the caller (which must outlive the stream) or an owned, growable buffer.
class MemoryImageStream : public ImageStream
{
public:
    MemoryImageStream() = default;
    MemoryImageStream(const void* data, size_t size);
    explicit MemoryImageStream(std::vector<uint8_t> bytes);

    size_t read(void* buffer, size_t count) override;
    size_t write(const void* buffer, size_t count) override;
    int64_t position() const override { return m_pos; }
    bool seek(int64_t pos) override;
    int64_t size() const override { return static_cast<int64_t>(m_size); }
    const uint8_t* directBytes(int64_t pos, size_t count) const override;

    const uint8_t* data() const { return m_data; }
    // The written bytes of an owned stream (empty for a view).
    const std::vector<uint8_t>& bytes() const { return m_owned; }

private:
    std::vector<uint8_t> m_owned;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    int64_t m_pos = 0;
    bool m_readOnly = false;
};

// A read-only stream over a picture file. Check isOpen() after
// construction: a path that names no regular file (a pipe, a device, a
// folder) is not opened at all (base's file rule, openFileToRead), and
// error() then says why. Pictures are written through base's
// ReplacementFile, never through this stream.
class FileImageStream : public ImageStream
{
public:
    enum class Mode { Read };
    FileImageStream(const std::string& path, Mode mode);
    ~FileImageStream() override;
    FileImageStream(const FileImageStream&) = delete;
    FileImageStream& operator=(const FileImageStream&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // Why the file was not opened ("cannot open file '<path>': ...").
    const std::string& error() const { return m_error; }
    size_t read(void* buffer, size_t count) override;
    size_t write(const void* buffer, size_t count) override; // writes nothing
    int64_t position() const override;
    bool seek(int64_t pos) override;
    int64_t size() const override;

private:
    std::FILE* m_file = nullptr;
    int64_t m_size = 0;
    std::string m_error;
};

// Little-endian and big-endian readers over raw bytes.
inline uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
        | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t be16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t be32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16)
        | (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

} // namespace omx::imaging
