// Root of the SQL classes (connections, queries, statements, columns, transactions, pools,
// leases and their exceptions). A class answers `valid` for its own state: a connection
// whether its handle is open, a query whether its statement is prepared.
#pragma once

namespace tav {

class sql_object
{
public:
    virtual ~sql_object() = default;

    // Always the negation of valid(), so an override of valid changes both.
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return true; }
};

} // namespace tav
