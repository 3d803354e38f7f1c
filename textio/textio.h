// Text data files, printed arrays, and the reads and writes that the model's statements ask for.
#pragma once

#include "textio/actions/array_heading.h"
#include "textio/actions/check_on_read.h"
#include "textio/actions/data_file_opening.h"
#include "textio/actions/slices.h"
#include "textio/arrays/model_lists.h"
#include "textio/arrays/text_array.h"
#include "textio/format/how_much_data.h"
#include "textio/format/text_placement.h"
#include "textio/format/value_lines.h"
#include "textio/print/display.h"
#include "textio/print/printed_tables.h"
