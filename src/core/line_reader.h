// Lines from a file descriptor (the console's standard input) that a stop from any thread
// ends at once. The reader waits in poll() on the descriptor and on an event descriptor that
// stop signals, never in a read that only new input could end: a terminal waiting for a
// line, or a pipe held open by a silent writer, cannot hold up the server's stop. The input
// is left blocking (a terminal's descriptor is shared with the shell); it is read only once
// poll says it has bytes. One thread reads; stop may come from any thread. The constructor
// throws tav::exception when no event descriptor can be had; nothing else throws but
// allocation.
#pragma once

#include <atomic>
#include <string>

namespace tav {

class line_reader
{
public:
    enum class result { line, ended, stopped };

    // Reads `input`, which stays open and stays the caller's; a negative one has ended.
    explicit line_reader(int input);
    ~line_reader();

    line_reader(const line_reader&) = delete;
    line_reader& operator=(const line_reader&) = delete;

    // line: the next line, without its line end (a last line without one comes before
    // ended). ended: the input is over (end of file, a closed descriptor, a read error), now
    // and on every later call. stopped: stop came, before or during the wait; it wins over
    // lines already read and holds for good.
    result read(std::string& line);
    // Wakes a read in progress and ends every later one.
    void stop();
    bool is_stopped() const { return stopped_.load(); }

private:
    int input_;
    int wake_;
    std::atomic<bool> stopped_{false};
    bool ended_ = false;
    // Bytes read past the last line handed out.
    std::string pending_;
};

} // namespace tav
