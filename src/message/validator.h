// Root of every message and record: it can say whether it is acceptable and can normalise
// its own input. Not deleted through this base, so its destructor is not virtual.
#pragma once

namespace tav {

class validator
{
public:
    // Normalisation hook; the receive paths call it once on a message that is not invalid.
    virtual void validate() {}
    virtual bool valid() const { return true; }
    // Never overridden: a class that wants another answer overrides `valid`.
    bool invalid() const { return !valid(); }

protected:
    validator() = default;
    validator(const validator&) = default;
    validator& operator=(const validator&) = default;
    ~validator() = default;
};

} // namespace tav
