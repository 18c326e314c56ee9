/*
 * Turns a response status into words for display. Unlike the other code printers it uses capitals
 * and spaces, so the text differs from the enumerator's spelling: invalid_sql becomes "Invalid
 * SQL".
 */
#include "message/data_status.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, data_status status)
{
    switch (status) {
    case data_status::none: return out << "None";
    case data_status::error: return out << "Error";
    case data_status::exception: return out << "Exception";
    case data_status::invalid_access: return out << "Invalid Access";
    case data_status::invalid_hash: return out << "Invalid Hash";
    case data_status::invalid_key: return out << "Invalid Key";
    // The codes jump from 5 to 7 here; 6 has no enumerator, so it prints nothing.
    case data_status::invalid_limit: return out << "Invalid Limit";
    case data_status::invalid_object: return out << "Invalid Object";
    case data_status::invalid_request: return out << "Invalid Request";
    case data_status::invalid_response: return out << "Invalid Response";
    case data_status::invalid_session: return out << "Invalid Session";
    case data_status::invalid_signature: return out << "Invalid Signature";
    case data_status::invalid_file: return out << "Invalid File";
    case data_status::invalid_sql: return out << "Invalid SQL";
    case data_status::invalid_timestamp: return out << "Invalid Timestamp";
    case data_status::invalid_version: return out << "Invalid Version";
    }
    // A response keeps an unknown status byte as it came, so a value such as 17 reaches this line
    // and leaves no text.
    return out;
}

} // namespace tav
