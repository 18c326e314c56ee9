// A transaction on one MariaDB connection: "BEGIN", "COMMIT" and "ROLLBACK" sent straight to
// the connector. A failure throws maria_exception (the call's result, the server's text) and
// leaves the open flag as it was, so a transaction whose commit failed still rolls back when
// destroyed. The destructor never throws. Owned like sql_transaction.
#pragma once

#include "db/sql_transaction.h"

namespace tav {

class maria_transaction : public sql_transaction
{
public:
    using sql_transaction::sql_transaction;
    ~maria_transaction() override;

    maria_transaction(const maria_transaction&) = delete;
    maria_transaction& operator=(const maria_transaction&) = delete;

    void begin() override;
    void commit() override;
    void rollback() override;
};

} // namespace tav
