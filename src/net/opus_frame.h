// One encoded Opus packet: the encoder writes it into `data` and sets `size` to its length.
#pragma once

#include "net/audio_frame.h"

namespace tav {

class opus_frame : public audio_frame<unsigned char>
{
public:
    using audio_frame<unsigned char>::audio_frame;
};

} // namespace tav
