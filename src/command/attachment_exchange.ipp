// The body of the attachment exchange; included only by the .cpp of a command that
// instantiates it. See attachment_exchange.h for the contract.
#pragma once

#include "command/attachment_exchange.h"
#include "command/command_call.h"
#include "command/record_bounds.h"
#include "message/data.h"
#include "message/data_status.h"
#include "server/content_store.h"

#include <boost/system/error_code.hpp>

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace tav {

// The socket and logging steps every exchange shares (attachment_exchange.cpp).
namespace exchange {

// Marks the caller's session busy for the sweep until the handle goes.
std::shared_ptr<content_store::transfer> mark_busy(const command_call& call, content_store& store);
// Reads one frame within the store's step limit.
void read_frame(const command_call& call,
                std::function<void(const boost::system::error_code&, std::string_view)> done);
// Writes the bytes; `then` runs on success, a failure closes the connection (logged).
void write_then(const std::shared_ptr<command_call>& call, const char* command_name,
                std::shared_ptr<std::string> bytes, std::function<void()> then);
// Writes a refusal, logs its "%s in %s (%s)" line (bounded as a client's conflict when it is
// one) and reads the next request.
void refuse(const std::shared_ptr<command_call>& call, const char* command_name, data_status status,
            std::shared_ptr<std::string> bytes, bool clients_conflict = false);
// The refusal of an upload whose wait for the writer slot ran out: a busy slot, not a fault of
// the server, so it is logged as what it is (a warning) and not as the status's exception line.
void refuse_busy_writer(const std::shared_ptr<command_call>& call, const char* command_name,
                        std::shared_ptr<std::string> bytes);
// The upload task's answer to bytes past the announced size.
bool past_size(const boost::system::error_code& ec);
// Logs why the exchange cannot go on and closes the connection.
void fail(const command_call& call, const char* command_name, std::string_view what);
// The same for a failure thrown: a database's failure counts as one bounded kind.
void fail(const command_call& call, const char* command_name, const std::exception& failure);
// As fail, for an ending the client chose (it went away, stalled, sent what no exchange
// takes): any client can do that at will, so those lines are bounded per command.
void broken_off(const command_call& call, const char* command_name, std::string_view what);
// The message a frame holds; null when it cannot be read (logged, within a bound).
std::shared_ptr<data> read_message(std::string_view frame);
// The 28 bytes an upload may exceed its limit by: its framing.
inline constexpr std::uint64_t limit_slack_bytes = 28;
// Waits for the caller's writer slot of the digest at most the store's step limit: `granted`
// runs on the connection's strand with the slot, or with null once the limit has passed.
void await_writer(const std::shared_ptr<command_call>& call, const std::string& digest,
                  std::function<void(std::shared_ptr<content_store::writer>)> granted);
// Whether the caller already holds the content of the digest (see hash_is_held).
bool caller_holds(const command_call& call, std::string_view digest, std::uint64_t room_id);

} // namespace exchange

namespace detail {

template <class Header, class Response>
class exchange_run : public std::enable_shared_from_this<exchange_run<Header, Response>>
{
public:
    using settings = typename attachment_exchange<Header, Response>::settings;

    explicit exchange_run(settings given)
        : s(std::move(given)), store(s.call->shared_store()), busy(exchange::mark_busy(*s.call, *store))
    {
    }

    void begin()
    {
        auto self = this->shared_from_this();
        if (s.opening)
            exchange::write_then(s.call, s.command_name, s.opening, [self] { self->next(); });
        else
            next();
    }

private:
    template <class Step>
    void guarded(Step step)
    {
        try {
            step();
        } catch (const std::exception& e) {
            upload.reset();
            exchange::fail(*s.call, s.command_name, e);
        }
    }

    void next()
    {
        if (s.accepted->size() >= s.count) {
            // The completion's answer resumes the reading; the claims go with its row.
            guarded([&] { s.completion(); });
            return;
        }
        if (s.announced) {
            header = std::move(s.announced);
            response = s.answer;
            examine();
            return;
        }
        auto self = this->shared_from_this();
        exchange::read_frame(*s.call, [self](const boost::system::error_code& ec, std::string_view frame) {
            self->guarded([&] { self->on_header(ec, frame); });
        });
    }

    void on_header(const boost::system::error_code& ec, std::string_view frame)
    {
        if (ec || frame.empty()) {
            broken_off(ec ? ec.message() : "empty frame");
            return;
        }
        header = std::dynamic_pointer_cast<Header>(exchange::read_message(frame));
        if (!header || header->kind != code(Header::message_kind) || header->invalid()) {
            broken_off(std::string("Invalid ") + s.header_name);
            return;
        }
        header->validate();
        response = std::make_shared<Response>(header);
        examine();
    }

    // The checks of one announced attachment, before a byte of it is received.
    void examine()
    {
        // A name of blanks is valid until `validate` trims it to nothing.
        if (header->invalid()) {
            refuse(data_status::invalid_request);
            return;
        }
        if (s.limit != 0 && header->upload_size > s.limit + exchange::limit_slack_bytes) {
            refuse(data_status::invalid_limit);
            return;
        }
        // What the file's record will carry, so that it is read in one answer with its text.
        if (const data_status bounded = check_file_header(*header); bounded != data_status::none) {
            refuse(bounded);
            return;
        }
        // Checked before a byte is stored: only a digest's full length names a file.
        if (!content_store::valid_digest(header->hash) ||
            (!header->image.empty() && !content_store::valid_digest(header->image_hash))) {
            refuse(data_status::invalid_hash);
            return;
        }
        if (s.belongs && !s.belongs(*header)) {
            refuse(data_status::exception, /*clients_conflict=*/true);
            return;
        }
        if (!header->image.empty()) {
            const data_status stored = s.call->store_whole(header->image, header->image_hash, image);
            if (stored == data_status::error) {
                fail("the preview could not be stored");
                return;
            }
            if (stored != data_status::none) {
                refuse(stored);
                return;
            }
        }
        auto self = this->shared_from_this();
        // Waits without a thread while another session of the caller writes the digest.
        exchange::await_writer(s.call, header->hash, [self](std::shared_ptr<content_store::writer> slot) {
            self->guarded([&] { self->on_writer(slot); });
        });
    }

    void on_writer(const std::shared_ptr<content_store::writer>& slot)
    {
        // The other upload kept the slot past the step limit: a failure the client may retry.
        if (!slot) {
            response->status = data_status::exception;
            exchange::refuse_busy_writer(s.call, s.command_name, std::make_shared<std::string>(response->serialize()));
            return;
        }
        upload = std::make_unique<content_store::upload>(*store, slot, s.call->requester_id());
        s.call->note_stored(header->hash);
        // Asked of every upload before the store is looked at, so the work before the answer is
        // the same whether or not the content is stored. Accepted earlier in this exchange: its
        // bytes came from this caller.
        const auto& done = *s.accepted;
        const bool holds =
            std::any_of(done.begin(), done.end(), [&](const auto& a) { return a.header->hash == header->hash; }) ||
            exchange::caller_holds(*s.call, header->hash, s.room_id);
        const data_status opened = upload->open(header->upload_size, holds);
        if (opened == data_status::error) {
            fail("the stored file could not be opened");
            return;
        }
        if (opened != data_status::none) {
            refuse(opened);
            return;
        }
        response->remaining = upload->remaining();
        auto self = this->shared_from_this();
        if (upload->remaining() != 0)
            send([self] { self->receive(); });
        else if (s.answer)
            accept();
        else
            send([self] { self->accept(); });
    }

    void receive();

    void on_received(const boost::system::error_code& ec, const std::string& digest)
    {
        if (exchange::past_size(ec)) {
            refuse(data_status::invalid_file);
            return;
        }
        if (ec) {
            broken_off(ec.message());
            return;
        }
        const data_status finished = upload->finish(digest);
        if (finished == data_status::error) {
            fail("the received file could not be stored");
            return;
        }
        if (finished != data_status::none) {
            refuse(finished);
            return;
        }
        response->remaining = 0;
        if (s.answer) {
            accept();
            return;
        }
        auto self = this->shared_from_this();
        send([self] { self->accept(); });
    }

    void accept()
    {
        s.accepted->push_back({header, upload->take_claim(), std::move(image)});
        upload.reset();
        header.reset();
        response.reset();
        if (s.each_accepted) {
            bool done = false;
            guarded([&] {
                s.each_accepted();
                done = true;
            });
            if (!done)
                return;
        }
        next();
    }

    void send(std::function<void()> then)
    {
        exchange::write_then(s.call, s.command_name, std::make_shared<std::string>(response->serialize()),
                             std::move(then));
    }

    void refuse(data_status status, bool clients_conflict = false)
    {
        upload.reset();
        response->status = status;
        exchange::refuse(s.call, s.command_name, status, std::make_shared<std::string>(response->serialize()),
                         clients_conflict);
    }

    void fail(std::string_view what)
    {
        upload.reset();
        exchange::fail(*s.call, s.command_name, what);
    }

    void broken_off(std::string_view what)
    {
        upload.reset();
        exchange::broken_off(*s.call, s.command_name, what);
    }

    settings s;
    std::shared_ptr<content_store> store;
    std::shared_ptr<content_store::transfer> busy;
    std::shared_ptr<Header> header;
    std::shared_ptr<Response> response;
    file_write_claim image;
    std::unique_ptr<content_store::upload> upload;
};

// The bytes, into the partial through the transport's upload task.
void receive_upload(const command_call& call, const std::string& partial, std::uint64_t offset,
                    std::uint64_t size,
                    std::function<void(const boost::system::error_code&, const std::string&)> done);

template <class Header, class Response>
void exchange_run<Header, Response>::receive()
{
    auto self = this->shared_from_this();
    receive_upload(*s.call, upload->partial_path(), upload->offset(), header->upload_size,
                   [self](const boost::system::error_code& ec, const std::string& digest) {
                       self->guarded([&] { self->on_received(ec, digest); });
                   });
}

} // namespace detail

template <class Header, class Response>
void attachment_exchange<Header, Response>::start(settings given)
{
    std::make_shared<detail::exchange_run<Header, Response>>(std::move(given))->begin();
}

template <class Header, class Response>
template <class Context>
void attachment_exchange<Header, Response>::start_for_post(const std::shared_ptr<Context>& call,
                                                           const char* command_name,
                                                           std::function<void()> completion,
                                                           const char* header_name,
                                                           std::function<void()> each_accepted,
                                                           std::function<bool(const Header&)> belongs)
{
    settings given;
    given.call = call;
    given.command_name = command_name;
    given.header_name = header_name;
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*call->request)>, Header>) {
        // The final answer, with the new row's id, is the command's.
        given.count = 1;
        given.announced = call->request;
        given.answer = call->response;
    } else {
        given.opening = std::make_shared<std::string>(call->response->serialize());
        given.count = call->request->files;
    }
    if constexpr (requires { call->state.upload_limit; })
        given.limit = call->state.upload_limit;
    // A room's readers are served the files of its texts and files.
    if constexpr (requires { call->request->room_id; })
        given.room_id = call->request->room_id;
    given.accepted = call->state.accepted;
    given.completion = std::move(completion);
    given.each_accepted = std::move(each_accepted);
    given.belongs = std::move(belongs);
    start(std::move(given));
}

} // namespace tav
