// Includes a generic builder in angle brackets, by a relative path: the check must refuse it.
#  include <../db/sql_text.h>
