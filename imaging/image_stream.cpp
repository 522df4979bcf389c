/*
 * Implements the byte streams the picture readers and writers use. The memory stream is either a
 * read-only borrowed view or an owned buffer that grows as it is written. The file stream is
 * read-only and opened through base's openFileToRead; its size comes from fstat at opening.
 */
#include "imaging/image_stream.h"

#include "base/byte_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace omx::imaging
{

int64_t ImageStream::remaining() const
{
    // A position past the end, which seek allows, gives 0 rather than a negative count.
    return std::max<int64_t>(0, size() - position());
}

// A borrowed view: the bytes are not copied, m_owned stays empty and writes are refused.
MemoryImageStream::MemoryImageStream(const void* data, size_t size)
    : m_data(static_cast<const uint8_t*>(data))
    , m_size(size)
    , m_readOnly(true)
{
}

MemoryImageStream::MemoryImageStream(std::vector<uint8_t> bytes)
    : m_owned(std::move(bytes))
{
    m_data = m_owned.data();
    m_size = m_owned.size();
}

size_t MemoryImageStream::read(void* buffer, size_t count)
{
    if (m_pos >= static_cast<int64_t>(m_size))
        return 0;
    const size_t n = std::min(count, m_size - static_cast<size_t>(m_pos));
    if (n == 0)
        return 0;
    std::memcpy(buffer, m_data + m_pos, n);
    m_pos += static_cast<int64_t>(n);
    return n;
}

size_t MemoryImageStream::write(const void* buffer, size_t count)
{
    if (m_readOnly)
        return 0;
    // Writing past the end grows the buffer; vector resize zero-fills any gap between the old end
    // and the position.
    const size_t end = static_cast<size_t>(m_pos) + count;
    if (end > m_owned.size())
        m_owned.resize(end);
    if (count)
        std::memcpy(m_owned.data() + m_pos, buffer, count);
    // Growing may move the vector's storage, so the data pointer and size are refreshed after each
    // write.
    m_data = m_owned.data();
    m_size = m_owned.size();
    m_pos = static_cast<int64_t>(end);
    return count;
}

const uint8_t* MemoryImageStream::directBytes(int64_t pos, size_t count) const
{
    // The check uses m_size - pos rather than pos + count, so a huge count cannot overflow and
    // pass.
    if (pos < 0 || size_t(pos) > m_size || count > m_size - size_t(pos))
        return nullptr;
    return m_data + pos;
}

bool MemoryImageStream::seek(int64_t pos)
{
    if (pos < 0)
        return false;
    m_pos = pos;
    return true;
}

FileImageStream::FileImageStream(const std::string& path, Mode)
{
    try {
        // openFileToRead throws StreamError for a refused path; the message is kept in m_error and
        // m_file stays null.
        const int fd = openFileToRead(path);
        m_file = ::fdopen(fd, "rb");
        if (!m_file) {
            ::close(fd);
            m_error = "cannot open file '" + path + "'";
            return;
        }
        struct stat st {
        };
        // When fstat fails, the size stays 0.
        if (::fstat(fd, &st) == 0)
            m_size = static_cast<int64_t>(st.st_size);
    } catch (const StreamError& e) {
        m_error = e.what();
    }
}

FileImageStream::~FileImageStream()
{
    if (m_file)
        std::fclose(m_file);
}

size_t FileImageStream::read(void* buffer, size_t count)
{
    return std::fread(buffer, 1, count, m_file);
}

size_t FileImageStream::write(const void*, size_t)
{
    return 0;
}

int64_t FileImageStream::position() const
{
    return std::ftell(m_file);
}

bool FileImageStream::seek(int64_t pos)
{
    if (pos < 0)
        return false;
    // The position is narrowed to long because fseek takes a long offset.
    return std::fseek(m_file, static_cast<long>(pos), SEEK_SET) == 0;
}

int64_t FileImageStream::size() const
{
    return m_size;
}

} // namespace omx::imaging
