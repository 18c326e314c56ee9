// std::async for a test's own threads, with what the call throws handed back as its text:
// get() throws a new exception, made on the thread that calls it. An exception object handed
// across threads is freed by whichever thread lets go of it last, and the count that orders
// that free after the catcher's reads is kept inside libstdc++, where ThreadSanitizer cannot
// see it: each of those reads would show as a race.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tav::test {

template <typename R>
class async_result
{
public:
    async_result() = default;
    template <typename F>
    explicit async_result(F call)
        : future_(std::async(std::launch::async, [call = std::move(call)]() mutable { return settle(call); }))
    {
    }

    bool valid() const { return future_.valid(); }
    void wait() const { future_.wait(); }
    template <typename Rep, typename Period>
    std::future_status wait_for(const std::chrono::duration<Rep, Period>& patience) const
    {
        return future_.wait_for(patience);
    }

    // The call's value, once it has ended; throws std::runtime_error with the text of what
    // it threw.
    R get()
    {
        outcome ended = future_.get();
        if (ended.failure)
            throw std::runtime_error(*ended.failure);
        if constexpr (!std::is_void_v<R>)
            return std::move(*ended.value);
    }

private:
    using value_type = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

    struct outcome
    {
        std::optional<value_type> value;
        std::optional<std::string> failure;
    };

    template <typename F>
    static outcome settle(F& call)
    {
        outcome ended;
        try {
            if constexpr (std::is_void_v<R>) {
                call();
                ended.value.emplace();
            } else {
                ended.value.emplace(call());
            }
        } catch (const std::exception& e) {
            ended.failure = e.what();
        } catch (...) {
            ended.failure = "an exception that is no std::exception";
        }
        return ended;
    }

    std::future<outcome> future_;
};

// Starts the call on a thread of its own, as std::async(std::launch::async, call) does.
template <typename F>
async_result<std::invoke_result_t<F&>> run_async(F call)
{
    return async_result<std::invoke_result_t<F&>>(std::move(call));
}

} // namespace tav::test
