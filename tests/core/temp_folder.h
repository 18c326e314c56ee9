// A fresh folder under the system's temporary folder, removed with everything in it.
#pragma once

#include <boost/filesystem/operations.hpp>

#include <string>

namespace tav::test {

class temp_folder
{
public:
    // Each % becomes a random hex digit, so tests running side by side get folders of their own.
    temp_folder() : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(path_);
    }
    ~temp_folder()
    {
        // With ec a failed removal is reported there and ignored; an exception leaving a
        // destructor would end the test program.
        boost::system::error_code ec;
        boost::filesystem::remove_all(path_, ec);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const boost::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    boost::filesystem::path path_;
};

} // namespace tav::test
