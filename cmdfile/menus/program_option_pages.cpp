#include "cmdfile/menus/help_pages.h"

namespace yarv {

std::span<const HelpPage> program_option_pages() {
  static const std::vector<HelpPage> pages = {
      {"eaa", "EAA", "Echo all activity", R"(
Echoing activity means reporting all reads, formulas, sets,
subsets, displays, writes, backsolves and updates as they
are calculated, and how many nonzeros each submatrix has.

With a simulation the default is to echo only during the
first step. EAA (or the Command-file statement
"eaa = yes ;") echoes during all steps.

Without a simulation the default is to echo all activity.
-EAA (or "eaa = no ;") turns echoing off.)"},
      {"cpu", "CPU", "Report CPU times", R"(
CPU reports the processing time of each stage of the
simulation to the screen and the LOG file.

The times are processing time, not elapsed time, and are
valid only under some operating systems.)"},
      {"cmf",
       "CMF",
       "Input from a Morvane command file",
       R"(
A Command file is a text file of brief commands, largely in
any order, that give the method, the number of steps, the
file names, the closure and the shocks.

After CMF and the name of the file the program runs without
further input, except for reads from files or the terminal.
)",
       {{"qvd1.2.8.1", "[See also Section 2.8.1 of QVD-1.]"},
        {"qvd3.2", "[See also Chapter 2 of QVD-3 for further details.]"}}},
      {"nsm neq nds nwr nud nas",
       "N**",
       "Do no eq,displays,writes,assertions,updates,simulations",
       R"(
Each of these options omits one kind of action:
    NEQ  equations      NDS  displays    NWR  writes
    NAS  assertions     NUD  updates     NSM  simulation

With NUD the updates at intermediate steps still take
place, but the final update of the data file does not.

With NEQ no equations are calculated, so no simulation can
be carried out.
)",
       {{"qvd3.6.1", "[See Section 6.1 of QVD-3.]"}}},
      {"nir",
       "NIR",
       "Don't do solution iterative refinement",
       R"(
By default the solution is refined iteratively. This
improves its accuracy for little extra time and memory.

Choose NIR to turn it off if the time taken is excessive.
)",
       {{"qvd3.12.1", "[See Section 12.1 of QVD-3.]"}}},
      {"nrp",
       "NRP",
       "Don't reuse pivots",
       R"(
By default the pivots of the LU decomposition of the first
step of a multi-step solution are saved and reused in the
later steps. This often speeds up the solution, but does
not work for all models.

Choose NRP to turn it off.
)",
       {{"qvd3.12.3", "[See Section 12.3 of QVD-3.]"}}},
      {"iz1 kz2",
       "IZ1 and KZ2",
       "Zero coefficients options",
       R"(
Zero coefficients are entries of the equations matrix that
are zero for the current base data but might be nonzero for
other data.

By default they are not stored on the Equations file at
step 1 of a multi-step solution. Keeping them at step 1
(-IZ1) helps the reuse of pivots, and may be more efficient
with more than one or two steps. KZ2 keeps them at the
later steps.
)",
       {{"qvd3.12.5", "[See Section 12.5 of QVD-3 for definitions.]"}}},
      {"rqf",
       "RQF",
       "Required figures agreement (extrap)",
       R"(
The Extrapolation Accuracy file reports the figures of
accuracy of each component of each endogenous variable and
of the backsolved variables.

RQF sets the number of figures of agreement required. This
decides which results are annotated with the comments ERA
and XRA.
)",
       {{"qvd3.7.2.3", "[See Section 7.2.3 of QVD-3.]"}}},
      {"svx",
       "SVX",
       "Select variables on XAC file (later)",
       R"(
By default the Extrapolation Accuracy file reports on all
endogenous variables and the backsolved variables.

SVX lets you select the variables.
)",
       {{"qvd3.7.2.4", "[See Section 7.2.4.2 of QVD-3.]"},
        {"qvd3.14.2", "[See also Section 14.2 of QVD-3.]"}}},
      {"nwe",
       "NWE",
       "Dont't warn how well equations solved",
       R"(
Warnings are normally given when one or more equations have
not been solved very accurately, that is, when the
left-hand side differs from the right-hand side.

NWE suppresses these warnings. We advise you never to do so.
)",
       {{"qvd3.12.6.1", "[See Section 12.6.1 of QVD-3.]"}}},
      {"ssi",
       "SSI",
       "Several subintervals; extrap after each",
       R"(
Normally the extrapolation from 3 multi-step solutions
follows the third and last of them.

SSI splits the simulation into subintervals. Each has 3
multi-step calculations and its own extrapolation before
the next subinterval starts.
)",
       {{"qvd3.7.3", "[See Section 7.3 of QVD-3.]"}}},
      {"dto", "DTO", "Display, Terminal/Text write Options", R"(
DTO shows a new options screen for displays and for writes
to text files or the terminal.

A carriage return there returns to the main options menu.)"},
      {"m28", "M28", "Use MA28 routines (rather than MA48)", R"(
By default the newer MA48 Harwell routines solve the linear
equations. M28 selects the older MA28 routines.)"},
      {"sui", "SUI", "Save updated formula(initial) data", R"(
By default the updated values of coefficients whose initial
values come from a FORMULA(INITIAL) are not saved.

SUI saves them in an extra updated data file. A Command
file then needs the statements
    sui = yes ;
    updated formula initial data = <filename> ;)"},
      {"nwt",
       "NWT",
       "Use Newton's method",
       R"(
Newton's method may be useful when all equations of the
model are levels equations. It should rarely (if ever) be
used otherwise.
)",
       {{"qvd3.7.5", "[See Section 7.5 of QVD-3.]"}}},
  };
  return pages;
}

}  // namespace yarv
