/*
 * Lists the columns an edit writes, `modified` first and in every case; an edit with neither flag
 * set yields that one alone.
 */
#include "db/table/text_change.h"

#include "db/sql_column_value.h"

namespace tav {

std::vector<sql_column_value> text_change_assignments(const text_change& change)
{
    std::vector<sql_column_value> assignments = {{change.modified, "modified"}};
    if (change.replace_text) {
        // An empty text clears the signature too, even when the change carries one.
        if (change.text.empty()) {
            assignments.push_back({nullptr, "signature"});
            assignments.push_back({nullptr, "text"});
        } else {
            // The signature is bound as a blob whatever `blob` says.
            assignments.push_back(
                {change.signature.empty() ? sql_variant(nullptr) : sql_variant(change.signature, true), "signature"});
            assignments.push_back({sql_variant(change.text, change.blob), "text"});
        }
    }
    if (change.set_urgent)
        assignments.push_back({change.urgent, "urgent"});
    return assignments;
}

} // namespace tav
