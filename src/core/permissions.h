// A set of 64 permission bits in one atomic word; every change is one atomic operation, so
// a value may be shared between threads. The bit numbers are stored in the role table and
// must never be renumbered.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

namespace tav {

class permissions
{
public:
    // The bits the server's checks read, one name each; a room check and a server check that
    // guard the same kind of act (posting a text) read different bits.
    static constexpr std::uint64_t room_text = 0x1;               // post room texts, edit and remove one's own
    static constexpr std::uint64_t direct_text = 0x4;             // texts between users
    static constexpr std::uint64_t room_file_read = 0x8;          // read room files and their audio
    static constexpr std::uint64_t room_file_write = 0x10;        // upload room files, make folders
    static constexpr std::uint64_t room_file_edit_any = 0x20;     // change or remove anyone's room file
    static constexpr std::uint64_t room_text_remove_any = 0x40;   // remove anyone's room text
    static constexpr std::uint64_t secret_channel = 0x80;
    static constexpr std::uint64_t public_channel = 0x100;
    static constexpr std::uint64_t server_roles = 0x200;          // roles and the server's user lists
    static constexpr std::uint64_t server_admin = 0x400;          // the server record, its access lists
    static constexpr std::uint64_t other_users = 0x1000;          // other users' profiles, their removal
    static constexpr std::uint64_t room_voice = 0x2000;           // join, list and leave a voice session
    static constexpr std::uint64_t room_text_file = 0x4000;       // read files attached to room texts
    static constexpr std::uint64_t room_voice_mute = 0x8000;      // mute anyone in a voice session
    static constexpr std::uint64_t quantum = 0x40000;
    static constexpr std::uint64_t note_and_server_text = 0x80000; // notes, and server texts
    static constexpr std::uint64_t user_image = 0x100000;         // set profile images

    permissions() = default;
    permissions(const permissions& other) : bits_(other.get()) {}
    explicit permissions(std::uint64_t bits) : bits_(bits) {}
    virtual ~permissions() = default;

    permissions& operator=(const permissions& other)
    {
        if (this != &other)
            bits_.exchange(other.get());
        return *this;
    }
    permissions& operator=(std::uint64_t bits)
    {
        bits_.exchange(bits);
        return *this;
    }

    std::uint64_t get() const { return bits_.load(); }
    void set(std::uint64_t bits) { bits_.exchange(bits); }
    // Clears every bit and returns the bits held before.
    virtual std::uint64_t clear() { return bits_.exchange(0); }

    bool has(std::uint64_t mask) const { return (get() & mask) == mask; }
    bool empty() const { return get() == 0; }
    int count() const { return std::popcount(get()); }

    permissions& add(std::uint64_t mask)
    {
        bits_.fetch_or(mask);
        return *this;
    }
    permissions& add(const permissions& mask) { return add(mask.get()); }
    permissions& mask(std::uint64_t mask)
    {
        bits_.fetch_and(mask);
        return *this;
    }
    permissions& mask(const permissions& other) { return mask(other.get()); }
    // Sets the bits of the mask; returns exactly the bits that were newly set.
    std::uint64_t insert(std::uint64_t mask) { return ~bits_.fetch_or(mask) & mask; }
    // Clears the bits of the mask; returns the whole word as it was before.
    std::uint64_t erase(std::uint64_t mask) { return bits_.fetch_and(~mask); }

    friend bool operator==(const permissions& a, const permissions& b) { return a.get() == b.get(); }
    friend bool operator==(const permissions& a, std::uint64_t b) { return a.get() == b; }
    friend permissions operator|(const permissions& a, const permissions& b) { return permissions(a.get() | b.get()); }
    friend permissions operator|(const permissions& a, std::uint64_t b) { return permissions(a.get() | b); }
    friend permissions operator&(const permissions& a, const permissions& b) { return permissions(a.get() & b.get()); }
    friend permissions operator&(const permissions& a, std::uint64_t b) { return permissions(a.get() & b); }

private:
    std::atomic<std::uint64_t> bits_{0};
};

} // namespace tav
