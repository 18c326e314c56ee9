// A reusable buffer of audio elements: `capacity` elements allocated, the first `size` in
// use. The audio stream allocates its buffers once and reuses them for every frame. Owned by
// one stream and used from one thread at a time; allocation failures throw std::bad_alloc.
#pragma once

#include <cstddef>
#include <memory>

namespace tav {

template <typename T>
class audio_frame
{
public:
    audio_frame() = default;
    explicit audio_frame(std::size_t n) : data(std::make_unique<T[]>(n)), capacity(n) {}
    virtual ~audio_frame() = default;

    audio_frame(const audio_frame&) = delete;
    audio_frame& operator=(const audio_frame&) = delete;

    virtual void clear() { size = 0; }

    // Reallocates exactly n elements (size 0) when fewer are allocated; keeps the buffer
    // otherwise.
    void reserve(std::size_t n)
    {
        if (capacity >= n)
            return;
        data.reset();
        capacity = 0;
        size = 0;
        data = std::make_unique<T[]>(n);
        capacity = n;
    }

    // Frees the buffer.
    void release()
    {
        data.reset();
        capacity = 0;
        size = 0;
    }

    std::unique_ptr<T[]> data;
    std::size_t capacity = 0;
    std::size_t size = 0;
};

} // namespace tav
