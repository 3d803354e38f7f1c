// Small routines of the extra statements: post-simulation flags, the TRANSFER instruction, and the routines that
// only the model compiler has.
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// The post-simulation flag, 'y' or 'n', of a set, a subset relation or a coefficient; 'n' for a number of 0
// or less. A flag that is neither is reported as a fault and given back as it stands.
char zbsstp(int set, Status& status);
char zbsssp(int subset, Status& status);
char zbscsp(int coefficient, Status& status);

// The routines that only the model compiler has; each ends the run as a program fault. A stub looks at
// nothing but the status, its compiler routine's last argument, so it takes the status alone: the compiler's
// own argument lists are not part of this program, and every caller here hands over only the status.
void zbcdfa(Status& status);
void zbcdsc(Status& status);
void zbsaor(Status& status);
void zbscvi(Status& status);
void zbsel(Status& status);
void zbsesc(Status& status);
void zbsgnl(Status& status);
void zbsgnt(Status& status);
void zbsgsc(Status& status);
void zbsme(Status& status);
void zbsse(Status& status);
void zbssnm(Status& status);
void zbincp(Status& status);
void zbtmo(Status& status);

}  // namespace yarv
