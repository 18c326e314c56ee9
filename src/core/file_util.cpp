/*
 * Wraps Boost.Filesystem and the standard file streams. Checks and changes to single files take an
 * error_code and turn a failure into a plain answer, with the changes logging it through one
 * helper; the folder operations use the throwing overloads. Whole files are read and written in
 * binary mode, so their bytes stay unchanged.
 */
#include "core/file_util.h"

#include "core/log.h"

#include <algorithm>
#include <fstream>

#include <boost/filesystem/operations.hpp>

namespace tav {

namespace fs = boost::filesystem;
using boost::system::error_code;

namespace {

// Logs a failed change and answers false.
bool failed(const error_code& ec)
{
    log_error_code(log_level::error, ec);
    return false;
}

// Changes only A to Z, whatever the locale, so the bytes of multi-byte characters stay as they
// are.
std::string lower_ascii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string extension_of(std::string_view text, bool with_dot)
{
    auto dot = text.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    // "Photo.JPG" gives ".jpg" with the dot and "jpg" without; a text ending in '.' gives "." or
    // an empty text.
    return lower_ascii(std::string(text.substr(with_dot ? dot : dot + 1)));
}

} // namespace

bool file_exists(const path& p)
{
    error_code ec;
    auto status = fs::status(p, ec);
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

bool folder_exists(const path& p)
{
    error_code ec;
    return fs::is_directory(p, ec) && !ec;
}

std::uint64_t file_size(const path& p)
{
    error_code ec;
    auto size = fs::file_size(p, ec);
    // An error and an empty file both give 0, so a caller cannot tell them apart by this.
    return ec ? 0 : size;
}

bool is_empty(const path& p)
{
    error_code ec;
    // Holds for a file of 0 bytes and for a folder without entries.
    bool empty = fs::is_empty(p, ec);
    return !ec && empty;
}

bool remove_file(const path& p, bool* failure)
{
    error_code ec;
    bool removed = fs::remove(p, ec);
    // A path that was not there is no error: the answer is false and nothing is logged. The flag
    // is only ever set, not cleared, so the caller must start it at false and may use one flag for
    // several removals.
    if (ec && failure)
        *failure = true;
    return ec ? failed(ec) : removed;
}

bool rename_file(const path& from, const path& to)
{
    error_code ec;
    fs::rename(from, to, ec);
    return ec ? failed(ec) : true;
}

bool copy_file(const path& from, const path& to)
{
    error_code ec;
    bool copied = fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    return ec ? failed(ec) : copied;
}

bool move_file(const path& from, const path& to)
{
    // The qualifier is needed: path is a Boost type, so a plain call would also find
    // boost::filesystem::copy_file through its arguments.
    if (!tav::copy_file(from, to))
        return false;
    error_code ec;
    fs::remove(from, ec);
    // A source that cannot be removed is logged, but the answer stays true because the copy is in
    // place.
    if (ec)
        failed(ec);
    return true;
}

bool rename_or_copy_file(const path& from, const path& to)
{
    error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    // The failed rename is logged even when the copy then succeeds.
    failed(ec);
    return tav::copy_file(from, to);
}

bool resize_file(const path& p, std::uint64_t size)
{
    error_code ec;
    fs::resize_file(p, size, ec);
    return ec ? failed(ec) : true;
}

void clear_file(const path& p)
{
    tav::resize_file(p, 0);
}

bool create_folders(const path& p)
{
    // True only when a folder was made; one that already exists gives false without an exception.
    return fs::create_directories(p);
}

bool create_folder(const path& p, const path& existing)
{
    return fs::create_directory(p, existing);
}

std::uint64_t remove_folder(const path& p)
{
    return fs::remove_all(p);
}

void move_path(const path& from, const path& to)
{
    // A rename cannot replace a folder that has entries, so the old one is removed first.
    if (fs::is_directory(to))
        fs::remove_all(to);
    fs::rename(from, to);
}

void write_file(const path& p, std::string_view data)
{
    write_file(p.string(), data.data(), data.size());
}

void write_file(const std::string& p, const void* data, std::size_t size)
{
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing writes out what is still buffered, so the check after it covers opening, writing and
    // that last flush.
    file.close();
    // A silent failure here would lose a stored file: say so in the log.
    if (!file)
        log_message(log_level::error, "Unable to write file: " + p);
}

void create_file(const std::string& p, std::uint64_t size)
{
    std::ofstream file(p, std::ios::binary | std::ios::trunc);
    // One byte at the last offset sets the length: for 4096 the zero goes to offset 4095. For 0
    // the subtraction would wrap, and truncation has already left an empty file.
    if (size != 0) {
        file.seekp(static_cast<std::streamoff>(size - 1));
        file.put('\0');
    }
    file.close();
    if (!file)
        log_message(log_level::error, "Unable to create file: " + p);
}

std::string read_file(const path& p)
{
    if (!file_exists(p))
        return {};
    // Opened at its end, so that tellg gives the size; it gives -1 on failure, which the test
    // below treats like an empty file.
    std::ifstream file(p.string(), std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    auto end = file.tellg();
    if (end <= 0)
        return {};
    std::string data(static_cast<std::size_t>(end), '\0');
    file.seekg(0);
    // A file that shrank since the size was taken fails here and gives an empty text, not a
    // partial one.
    if (!file.read(data.data(), end))
        return {};
    return data;
}

std::string get_extension(std::string_view text, bool with_dot)
{
    return extension_of(text, with_dot);
}

std::string get_extension(const char* text, bool with_dot)
{
    return extension_of(text ? std::string_view(text) : std::string_view{}, with_dot);
}

std::string get_extension(const std::string& text, bool with_dot)
{
    return extension_of(text, with_dot);
}

std::string get_extension(const path& p, bool with_dot)
{
    // Dots in folder names do not count here: "a.d/readme" gives an empty text, while the text
    // forms give ".d/readme".
    return extension_of(p.filename().extension().string(), with_dot);
}

std::string get_stem(const path& p)
{
    return p.stem().string();
}

std::string get_stem(const std::string& text)
{
    // "archive.tar.gz" gives "archive" here and "archive.tar" in the C-text form; without a dot
    // both keep the whole text.
    return text.substr(0, text.find('.'));
}

std::string get_stem(const char* text)
{
    std::string_view view = text ? text : "";
    return std::string(view.substr(0, view.rfind('.')));
}

} // namespace tav
