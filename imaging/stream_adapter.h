#pragma once

#include "imaging/image_stream.h"

namespace omx
{
class Stream;
} // namespace omx

namespace omx::imaging
{

// The picture readers' and writer's view of one of the class library's
// streams (report files, blob streams): positions are the stream's own.
// Stream errors become short reads and writes, as the codecs expect.
class StreamAdapter : public ImageStream
{
public:
    explicit StreamAdapter(Stream& stream)
        : m_stream(stream)
    {
    }

    size_t read(void* buffer, size_t count) override;
    size_t write(const void* buffer, size_t count) override;
    int64_t position() const override;
    bool seek(int64_t pos) override;
    int64_t size() const override;

private:
    Stream& m_stream;
};

} // namespace omx::imaging
