/*
 * Forwards each ImageStream call to the wrapped Stream. Any std::exception it throws is handed to
 * RethrowEngineFailure. The fallback value after that call is returned only if it comes back.
 */
#include "imaging/stream_adapter.h"

#include "base/byte_stream.h"
#include "base/engine_failure.h"

namespace omx::imaging
{

size_t StreamAdapter::read(void* buffer, size_t count)
{
    try {
        return m_stream.read(buffer, count);
    } catch (const std::exception&) {
        RethrowEngineFailure();
        return 0;
    }
}

size_t StreamAdapter::write(const void* buffer, size_t count)
{
    try {
        m_stream.write(buffer, count);
        // The whole count is reported once the stream's write returns without throwing.
        return count;
    } catch (const std::exception&) {
        RethrowEngineFailure();
        return 0;
    }
}

int64_t StreamAdapter::position() const
{
    try {
        return m_stream.position();
    } catch (const std::exception&) {
        RethrowEngineFailure();
        return 0;
    }
}

bool StreamAdapter::seek(int64_t pos)
{
    // Negative positions are refused without touching the stream.
    if (pos < 0)
        return false;
    try {
        m_stream.seek(pos, SeekOrigin::Begin);
        return true;
    } catch (const std::exception&) {
        RethrowEngineFailure();
        return false;
    }
}

int64_t StreamAdapter::size() const
{
    try {
        return m_stream.size();
    } catch (const std::exception&) {
        RethrowEngineFailure();
        return 0;
    }
}

} // namespace omx::imaging
