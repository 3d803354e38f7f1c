// The extra statements of the Command file.
#pragma once

#include "extra/extra_statements.h"
