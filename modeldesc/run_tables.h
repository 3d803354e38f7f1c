// The run tables of module dqinc5: statement groups, sets, subsets, files, writes and transfers.
// The model's own rows come from the Auxiliary Table file; extra statements append theirs.
#pragma once

#include <string_view>

#include "frame/frame.h"

namespace yarv::dqinc5 {

inline constexpr int kUnknownSize = -1;      // in ssz, until the set is built
inline constexpr int kNotPlaced = -9653;     // in ssmpst and ssios, until the subset is built
inline constexpr int kAssertionMark = -100;  // first entry of an assertion's list in csrig
inline constexpr int kSetsPassMark = -1;     // first entry of a set formula's, second of an early read's
inline constexpr int kFileVersions = 9;      // actual names per logical file

// Statement groups, in the order in which a pass executes them.
inline int numig = 0;
inline int mmnig = 0;
inline Array<FixedText<2>> igtp;  // "st", "ss", "rd", "fm", "wr", "ds", "tr", "ps", "mf", "zd"
inline Array<int> igtbn;          // its number among the statements of its type
inline Array<int> iglno;          // its line in the model's source text
inline Array<int> ncsrig;         // length of its list in csrig
inline Array<char> igpostsim;     // 'y': belongs to the post-simulation part
inline Array<char> doig;          // 'y' carry it out on this pass, 'n' skip its records (see zgrftd)

// The coefficients that the groups compute and use, one list after another.
inline int dcsrig = 0;
inline Array<int> csrig;

// Formulas.
inline int numfm = 0;
inline int mmnfm = 0;
inline Array<char> fmhasras;     // 'y' or 'Y': uses the RAS procedure
inline Array<char> fmhasrandom;  // 'y': uses a random function

// Names of the indices of the statements.
inline int numin = 0;
inline int mmnin = 0;
inline Array<FixedText<12>> innam;

// Sets.
inline int numst = 0;
inline int mmnst = 0;
inline Array<FixedText<12>> stnm;   // name
inline Array<FixedText<80>> stlb;   // label
inline Array<char> sttp;            // 'i' intertemporal, 'n' not
inline Array<int> ssz;              // size
inline Array<int> szub;             // recorded maximum size; the size once the set is built
inline Array<int> elad;             // position of its first name in dqinc3::stel; not positive without names
inline Array<char> stelst;          // how its elements arise (element_codes.h)
inline Array<int> stelfn;           // file from which its names are read
inline Array<FixedText<4>> stelhd;  // ... and header
inline Array<int> stist;            // intertemporal: the number of its first element
inline Array<int> stisin;           // ... its start, integer part
inline Array<int> stiein;           // ... its end, integer part
inline Array<int> stiscn;           // ... coefficient added to the start
inline Array<int> stiecn;           // ... coefficient added to the end
inline Array<FixedText<6>> stistm;  // ... stem of the names
inline Array<char> stpostsim;       // 'y' post-simulation, 'n' ordinary, '?' in spare rows

// Subsets.
inline int numss = 0;
inline int mmnss = 0;
inline Array<int> ssltsn;           // the small set
inline Array<int> ssbgsn;           // the big set
inline Array<int> ssmpst;           // start of its mapping in dqinc6::ssmp; mmnss + 1 entries
inline Array<int> ssios;            // intertemporal: element k is element k + ssios of the big set
inline Array<int> ssenfn;           // file from which its positions are read
inline Array<FixedText<4>> ssenhd;  // ... and header
inline Array<char> sspostsim;       // 'y' post-simulation, 'n' ordinary, '?' in spare rows

// Logical files.
inline int numfl = 0;
inline int mmnfl = 0;
inline Array<FixedText<20>> fllnam;  // logical name
inline Array<FixedText<40>> flanam;  // actual name given in the model
inline Array<FixedText<3>> fltyp;    // "old", "new", "wuv" (for updates), "und" (undecided)
inline Array<char> flfm;             // 'h' Header Array, 't' text, 'g' GAMS, 'u' undecided
inline Array<FixedText<3>> fltoo;    // order of a text output file: "row", "col", "sso", "sse"
inline Array<char> flspsp;           // separator of a spreadsheet file
inline Array<char> flstat;
inline Array<bool> flsm;    // read during the simulation
inline Array<char> fludst;  // 'y' updated; filled for one row more than there are files
inline Array<int> flrls;    // record length of a text file, or 0
inline Array<int> flntru;   // headers transferred to its updated version
inline Array<FixedText<4>> fludh1;
inline Array<char> fltempcopy;        // 'n': no temporary copy
inline Array<FixedText<512>, 2> afn;  // (file, version): actual name; 1 input, 2 updated
inline Array<char, 2> afs;            // (file, version): 'n' unused, 'r' or 'w' open, 'k' kept, 'd' deleted

// Write statements.
inline int numwr = 0;
inline int mmnwr = 0;
inline Array<int> wrfln;          // logical file; 0 for the terminal
inline Array<FixedText<4>> wrhd;  // header
inline Array<char> wrvltp;        // 'c' a coefficient, 'v' a variable

// Transfer statements.
inline int numtr = 0;
inline int mmntr = 0;
inline Array<int> trfln1;             // source file
inline Array<int> trfln2;             // destination file; minus the source for its updated version
inline Array<FixedText<4>> trhd;      // header, " % r" (unread) or " % w" (unwritten)
inline Array<char> trifheaderexists;  // 'y': a missing header is skipped

// Each allocates one table and records its capacity; the actions are "p" and "d" (frame/allocation.h).
void allig(int capacity, Status& status);
void allrig(int capacity, Status& status);
void allfm(int capacity, Status& status);
void allin(int capacity, Status& status);
void allst(std::string_view action, int capacity, Status& status);
void allss(std::string_view action, int capacity, Status& status);
void allfl(int capacity, Status& status);
void allwr(int capacity, Status& status);
void alltr(int capacity, Status& status);

void reset_run_tables();
inline const StateReset run_tables_reset{reset_run_tables};

}  // namespace yarv::dqinc5
