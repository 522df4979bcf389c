/*
 * Resizes TIEByteArray's vector to the new size plus GrowStep only when the size outgrows it or
 * falls more than GrowStep below it, and appends by growing, reading into the new tail, then
 * trimming to the bytes read.
 */
#include "imaging/byte_array.h"

#include "imaging/image_stream.h"

namespace omx::imaging
{

void TIEByteArray::SetSize(size_t newSize)
{
    const size_t capacity = m_data.size();
    const bool grows = newSize > capacity;
    const bool shrinksFar = newSize + GrowStep < capacity;
    if (grows || shrinksFar)
        m_data.resize(newSize + GrowStep); // keeps the first min(old, new) bytes
    m_size = newSize;
}

size_t TIEByteArray::AppendFromStream(ImageStream& stream, size_t count)
{
    const size_t old = m_size;
    SetSize(old + count);
    const size_t got = stream.read(m_data.data() + old, count);
    SetSize(old + got);
    return got;
}

} // namespace omx::imaging
