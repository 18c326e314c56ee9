// Includes a generic builder in quotes: the check must refuse it.
#include "db/sql_read.h"
