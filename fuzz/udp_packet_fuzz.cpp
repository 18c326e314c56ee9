// A datagram as the UDP machine reads it: the view, its session id, then opening it with the
// session key in the header form (the 4-byte session id as clear header) and, when that
// succeeds, the factory. Only a tag mismatch and the factory's own errors may be thrown.
#include "fuzz_support.h"
#include "refused_frame.h"

#include "crypto/aes_gcm.h"
#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_request.h"
#include "net/udp_packet_view.h"

#include <cryptopp/filters.h>

#include <cstdint>
#include <iostream>
#include <string_view>

namespace {

using namespace tav;

const std::string session_id("\x11\x22\x33\x44", 4);

aes_gcm& session_cipher()
{
    static aes_gcm cipher(std::string(32, '\x5a'));
    return cipher;
}

std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    for (const std::uint16_t type : {3, 1016, 1017, 9000}) {
        data_request request(type, 5);
        request.id = 9;
        out.push_back(session_cipher().encrypt_with_header(request.serialize(), session_id));
    }
    // The longest datagram the view takes.
    out.push_back(session_cipher().encrypt_with_header(std::string(1472 - 32, 'x'), session_id));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    std::cerr.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const udp_packet_view view(bytes, size);
    if (view.empty())
        return 0;
    if (view.session_id().size() != udp_packet_view::session_id_size)
        fuzz::finding("the session id of an accepted datagram is not 4 bytes", size);
    std::string plain;
    try {
        plain = session_cipher().decrypt_with_header(view.data(), udp_packet_view::session_id_size);
    } catch (const CryptoPP::HashVerificationFilter::HashVerificationFailed&) {
        return 0;
    }
    fuzz::read_or_refuse([&] { return make_data(plain); });
    return 0;
}
