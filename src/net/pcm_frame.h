// Interleaved PCM samples of one audio frame: one element per channel per sample instant.
#pragma once

#include "net/audio_frame.h"

namespace tav {

template <typename T>
class pcm_frame : public audio_frame<T>
{
public:
    using audio_frame<T>::audio_frame;
};

} // namespace tav
