// Root of messages, records and database objects: each can say whether it holds what it
// needs (`valid`) and normalise its own input (`validate`). No state of its own.
#pragma once

namespace tav {

class validator
{
public:
    virtual ~validator() = default;

    // Normalisation hook, run once on received input after it was found valid.
    virtual void validate() {}
    virtual bool valid() const { return true; }
    virtual bool invalid() const { return !valid(); }
};

} // namespace tav
