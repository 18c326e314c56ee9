// The answering side of the opening handshake for the client tests: a loopback listener
// whose thread accepts one connection, reads the request frame and sends what `answer`
// makes of it (an honest response from handshake_response, or a spoiled one). With no
// answer it stays silent until the client goes away. Afterwards the test owns `peer`.
#pragma once

#include "loopback.h"

#include "core/shared_entity.h"
#include "crypto/dilithium_component.h"
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/kyber_component.h"
#include "crypto/kyber_encrypter.h"
#include "crypto/kyber_object.h"
#include "net/handshake_request_view.h"
#include "net/handshake_response.h"
#include "crypto/key_hash.h"

#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace tav::test {

// An entity holding the three key pairs a client signs and decapsulates with. Without a
// Kyber private key it still sends its public key, but no secret can come out.
inline std::shared_ptr<shared_entity> make_client_keys(bool kyber_private_key = true)
{
    auto keys = std::make_shared<shared_entity>();
    keys->add<dilithium_component>()->generate();
    keys->add<ed25519_component>()->generate();
    auto kyber = keys->add<kyber_component>();
    if (kyber_private_key)
        kyber->generate();
    else
        kyber->set_public_key(kyber_object(true).public_key());
    return keys;
}

inline std::string key_hash_of(const std::shared_ptr<entity>& keys)
{
    return make_key_hash(keys->get<dilithium_component>()->public_key(),
                         keys->get<ed25519_component>()->public_key(), keys->get<kyber_component>()->public_key());
}

// The responder's own identity.
struct server_keys
{
    dilithium_object dilithium{true};
    ed25519_object ed25519{true};
    kyber_object kyber{true};

    std::string key_hash() const
    {
        return make_key_hash(dilithium.public_key(), ed25519.public_key(), kyber.public_key());
    }
};

// A server's answer to a handshake request: checks it as a server does, encapsulates a
// secret against the client's Kyber key and signs the response with the server's keys.
// Gives the session secret and the client's key hash through the last two arguments.
inline std::string answer_handshake(server_keys& keys, std::string_view session_id,
                                    std::string_view request_bytes, std::string& secret, std::string& client_hash)
{
    const handshake_request_view request(request_bytes.data(), request_bytes.size());
    EXPECT_TRUE(request.valid());
    EXPECT_TRUE(dilithium_verifier(request.dilithium_public_key())
                    .verify(request.signed_data(), request.dilithium_signature()));
    EXPECT_TRUE(ed25519_verifier(request.ed25519_public_key())
                    .verify(request.signed_data(), request.ed25519_signature()));
    client_hash = request.key_hash();

    std::string cipher_text;
    secret = kyber_encrypter(request.kyber_public_key()).encapsulate(cipher_text);
    handshake_response response;
    response.set_session_id(session_id);
    response.set_kyber_cipher_text(cipher_text);
    response.set_kyber_public_key(keys.kyber.public_key());
    response.set_ed25519_public_key(keys.ed25519.public_key());
    response.set_dilithium_public_key(keys.dilithium.public_key());
    response.set_dilithium_signature(keys.dilithium.sign(response.signed_data()));
    response.set_ed25519_signature(keys.ed25519.sign(response.signed_data()));
    return std::string(response.data());
}

class responder
{
public:
    // Turns the request into the reply payload; nullopt for silence.
    using answer_type = std::function<std::optional<std::string>(responder&, std::string_view request)>;

    explicit responder(answer_type answer) : answer_(std::move(answer))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~responder() { join(); }

    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

    // The honest answer: checks the request as a server does, encapsulates a secret against
    // its Kyber key and signs the response.
    std::string respond(std::string_view request_bytes)
    {
        return answer_handshake(keys, session_id, request_bytes, secret, client_hash);
    }

    // Blocking frame transfer on the accepted connection, for the test thread once joined.
    void send(std::string_view payload)
    {
        const std::string bytes = frame(payload);
        boost::asio::write(peer, boost::asio::buffer(bytes));
    }

    std::string receive() { return receive_frame(peer); }

    server_keys keys;
    const std::string session_id = "\x01\x02\x03\x04";
    std::string secret;
    std::string client_hash;

    boost::asio::io_context io;
    tcp::socket peer{io};

private:
    void run()
    {
        try {
            exchange();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "responder: " << e.what();
        }
    }

    void exchange()
    {
        acceptor_.accept(peer);
        const std::string request = receive();
        if (auto reply = answer_(*this, request)) {
            send(*reply);
            return;
        }
        // Silent: wait until the client closes.
        char byte;
        error_code ignored;
        boost::asio::read(peer, boost::asio::buffer(&byte, 1), ignored);
    }

    answer_type answer_;
    tcp::acceptor acceptor_{io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
    std::thread thread_;
};

} // namespace tav::test
