// The sparse LU factorisation of the left-hand side: analyse, factorise and solve with the MA48 family as this
// system changes it (working in the LHS store of zgmnz, pausing for more room and resuming).
//
// Arrays are passed as spans with indices from 0, but the routines and their comments number their entries
// from 1 as the MA48 family does: CNTL(1) is cntl[0], KEEP(IPTRD+j) is keep[iptrd + j - 1]. The layout of
// KEEP, the meaning of every entry of CNTL, ICNTL, INFO and RINFO, and the layout of the factors in the store
// are those of the MA48 family; lu/keep_layout.h names the offsets.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "frame/frame.h"

// The routines around the factorisation: the check of arithmetic problems that they take, the offsets of KEEP,
// the checks of factors read from an LU file, MA28, scaling, restoring and comparing the LHS.
#include "lu/arithmetic_check.h"
#include "lu/keep_layout.h"
#include "lu/lu_file_checks.h"
#include "lu/ma28.h"
#include "lu/matrix_comparison.h"
#include "lu/restore_lhs.h"
#include "lu/scaling.h"

namespace yarv {

// ---- Arrays of the MA48 family ----------------------------------------------------------------------------

constexpr int ma48_cntl_size = 10;
constexpr int ma48_icntl_size = 20;
constexpr int ma48_info_size = 20;
constexpr int ma48_rinfo_size = 10;

// KEEP of an M x N matrix has M + 9*N + 7 entries (10*N + 7 when square); IW of the analyse and the
// refactorise 5*M + 4*N (9*N).
constexpr std::int64_t ma48_keep_size(std::int64_t m, std::int64_t n) { return m + 9 * n + 7; }
constexpr std::int64_t ma48_iw_size(std::int64_t m, std::int64_t n) { return 5 * m + 4 * n; }
constexpr std::int64_t ma48_keep_size(std::int64_t n) { return ma48_keep_size(n, n); }
constexpr std::int64_t ma48_iw_size(std::int64_t n) { return ma48_iw_size(n, n); }

// The saved state of a paused block analyse (ma50ag) and block factorisation (ma50bg), owned by the caller
// for the life of one block. Entry 1 is the state (0 start a block); entry 57 of HoldInt50A and entry 33 of
// HoldInt50B the length with which the block can go on after a pause.
using HoldInt50A = std::array<int, 58>;
using HoldReal50A = std::array<float, 11>;
using HoldInt50B = std::array<int, 34>;
using HoldReal50B = std::array<float, 5>;

// Enlarges the LHS store (the step solver passes zgmnz::zgsvramnz): caller name, "3" for all three arrays or
// "fr" for eqrow and eqcoef, use-rate flag, the length needed; every entry keeps its position. It may instead
// switch compression on (qvbas1::compressma48a = "yes") and set compress_on to 1.
using StoreGrowth = std::function<void(std::string_view caller, std::string_view dowhich, int use_rate,
                                       std::int64_t needed, int& compress_on, Status& status)>;

// ---- Statistics for the step solver's reports (COMMON blocks) ---------------------------------------------

// Written by the refactorise ma48bg.
struct Zgma48b1 {
  int total_factor_entries = 0;   // positions taken by the factors of all non-triangular blocks
  int largest_block_entries = 0;  // the largest such number for one block, 0 when there is none
  int largest_block = -1;         // that block's number
  int largest_block_input = 0;    // its entries before the factorisation
};
inline Zgma48b1 zgma48b1;

// The analyse ma48ag writes these through its arguments; the step solver keeps them here.
struct Zgma48a1 {
  int largest_block_entries = 0;  // entries of the largest non-triangular diagonal block, 0 when none
  int largest_block = -1;
  int largest_block_rows = -1;
};
struct Zgma48a2 {
  int triangular_entries = 0;    // entries in the triangular diagonal blocks
  int off_diagonal_entries = 0;  // entries in the off-diagonal blocks
};
inline Zgma48a1 zgma48a1;
inline Zgma48a2 zgma48a2;

// Debug flag 24: the position, in the permuted column order, of the column traced through the solve
// (set by the step solver, 0 for none), and its number within the block being solved.
struct X0impd {
  int x0impd = 0;
};
struct X0impdr {
  int x0impdrelcolno = 0;
};
inline X0impd x0impd;
inline X0impdr x0impdr;
inline const StateReset x0impd_reset{[] { reset_values(x0impd, x0impdr); }};

// ---- Controls ---------------------------------------------------------------------------------------------

// Sets CNTL(1..5) and ICNTL(1..9) to the values with which the system factorises (debug flag 207 gives
// CNTL(1) = 0.5); the other entries keep what they hold.
void ma48i(std::span<float> cntl, std::span<int> icntl);

// ---- Analyse, refactorise, solve --------------------------------------------------------------------------

// The changed MA48A: analyses the LHS held in zgmnz (entries 1..NE of eqrow, eqcol, eqcoef), choosing the block
// triangular form and the pivot sequence; fills KEEP, the map in eqcol(1..NE), INFO, RINFO and the two
// statistics blocks. JOB 1 chooses the pivots, 2 takes the permutations in KEEP(1..M+N), 3 diagonal pivots.
// Grows the store through `grow` as often as a block analyse needs, and calls `check` before and after each
// block analyse. Argument faults and bad entries (out of range, duplicated where the matrix is split, not
// finite) are errors of the status. A matrix that is not square is one block. With ICNTL(8) not 0, IW(1..N) = 0
// marks the columns held back: they stand last in their block (KEEP(LBLOCK+JB) counts them) and give a pivot
// only when no other column is left.
void ma48ag(int m, int n, int ne, int job, std::span<int> keep, std::span<const float> cntl,
            std::span<const int> icntl, std::span<int> iw, std::span<int> info, std::span<float> rinfo,
            std::span<const bool> debg, Zgma48a1& stats1, Zgma48a2& stats2, const StoreGrowth& grow,
            const ArithmeticCheck& check, Status& status);

// The changed MA48B: factorises the LHS in zgmnz with the pivot sequence of the analyse. JOB 1 after an
// analyse, 2 for a matrix of the same pattern as the last factorised one, 81 as 1 but giving up with
// INFO(1) = -7 instead of growing the store (job then holds 1). Writes zgma48b1. Values that are not
// finite are refused, naming their row and column.
void ma48bg(int m, int n, int ne, int& job, std::span<const int> jcn, std::span<int> keep,
            std::span<const float> cntl, std::span<const int> icntl, std::span<float> w, std::span<int> iw,
            std::span<int> info, std::span<float> rinfo, std::span<const bool> debg, const StoreGrowth& grow,
            Status& status);

// The published MA48A and MA48B on the arrays A and IRN of fixed length LA and JCN(1..NE): they never enlarge
// them. A short LA ends the call with INFO(1) = -3 and the length needed in INFO(3) (analyse) or INFO(4)
// (refactorise). Arguments out of range give the published negative INFO(1) (-1 M or N, -2 NE, -6 JOB, -5
// faulty permutations with JOB 2); entries out of range are removed (INFO(12)) and duplicates summed
// (INFO(11)), each adding the warning 1 to INFO(1), and their places in JCN are 0 and shared. The analyse
// leaves in JCN the place of every entry, JCN(1) negative after duplicates; the refactorise takes the new
// values of the same entries through it. Both take M x N matrices and the columns held back of ICNTL(8), and
// print through the units of ICNTL(1) and ICNTL(2) at the level of ICNTL(3). Neither checks the arithmetic
// problems raised while it works: its caller does, after the call.
// Beyond the published arguments they take the debug flags, of which none reaches them (only the length is
// read), the analyse its two statistics blocks, which the step solver keeps between calls, and a status string,
// which a published call would not have: it carries only the internal errors of their guards (arrays shorter
// than their counts, a KEEP or a map that no analyse of the same entries made), the refusal of values that are
// not finite, which both make with a message that names the entry, the refusal of a length needed beyond what
// 32-bit indices address, which INFO could not hold, and the lack of memory for their work arrays, so that such
// a fault ends the run with its trace instead of going on unseen.
void ma48a(int m, int n, int ne, int job, int la, std::span<float> a, std::span<int> irn, std::span<int> jcn,
           std::span<int> keep, std::span<const float> cntl, std::span<const int> icntl, std::span<int> iw,
           std::span<int> info, std::span<float> rinfo, std::span<const bool> debg, Zgma48a1& stats1,
           Zgma48a2& stats2, Status& status);
void ma48b(int m, int n, int ne, int job, int la, std::span<float> a, std::span<int> irn, std::span<const int> jcn,
           std::span<int> keep, std::span<const float> cntl, std::span<const int> icntl, std::span<float> w,
           std::span<int> iw, std::span<int> info, std::span<float> rinfo, std::span<const bool> debg,
           Status& status);

// MA48C: solves A x = b (A^T x = b with trans) with the factors in a and irn (the first LA entries of eqcoef and
// eqrow) and KEEP. JOB 1 one solve, 2 with backward errors, 3 with iterative refinement, 4 also the forward
// error estimate in error[2]. W needs 4*max(M,N) entries (2*max(M,N) for JOB 1), IW max(M,N).
void ma48c(int m, int n, bool trans, int job, int la, std::span<const float> a, std::span<const int> irn,
           std::span<const int> keep, std::span<const float> cntl, std::span<const int> icntl,
           std::span<float> rhs, std::span<float> x, std::span<float> error, std::span<float> w, std::span<int> iw,
           std::span<int> info);

// Whether MA48C lists its arguments and results (ICNTL(2) a unit and ICNTL(3) at least 3).
inline bool ma48_listings(std::span<const int> icntl) { return icntl.size() > 2 && icntl[1] > 0 && icntl[2] >= 3; }

// ---- Block routines (called by the routines above; public for tests) ----------------------------------------

// The arrays of one block analyse (ma50ag): a slice of the LHS store, which the caller may enlarge between a
// pause and its resumption, and the work arrays, which it keeps for the life of the block.
struct BlockAnalyseArrays {
  int la = 0;               // the length of the slice
  std::span<float> a;       // A(1..LA), read and written: the block's entries by columns, then the column file
  std::span<int> irn;       // IRN(1..LA), read and written: their row numbers, then those of the column file
  std::span<int> jcn;       // JCN(1..LA), written: the row file
  std::span<int> work;      // 5*M + 4*N, written: the count lists, lengths and marks
};

// How the block analyse keeps its long lines (lu/block_analyse.cpp): a row or column longer than long_line
// entries and longer_than_pivot times the pivot's line that it meets gets an index, which it keeps until it is
// shorter than short_line; a line that moves to the end of its file gets room_percent of its length to grow.
// No result depends on these; tests set them to compare the analyse with a plain one, and read what was done.
struct LongLines {
  int long_line = 1000;
  int longer_than_pivot = 8;
  int short_line = 500;
  int room_percent = 50;
  // The active part of a block is mapped (lu/active_map.h) once its density reaches map_density, when the map
  // takes at most map_store_percent of the bytes of the store.
  double map_density = 0.01;
  int map_store_percent = 50;
  // Counted by the analyse: lines indexed, indexes dropped because their line became short, look-ups of
  // pivot lines in indexed lines, lines grown in place, lines moved to the end of their file; blocks mapped, and
  // the most active rows of a map.
  std::int64_t indexed = 0, dropped_short = 0, looked_up = 0, grown_in_place = 0, moved = 0;
  std::int64_t mapped = 0, mapped_rows = 0;
};
inline LongLines long_lines;
inline const StateReset long_lines_reset{[] { long_lines = {}; }};

// The changed MA50A: the pivot sequence of one M x N block of NE entries in a slice of the store; pauses with
// INFO(1) = 11 (the state in holdint and holdreal, the length needed in holdint(57)) when the slice is full,
// and goes on where it stopped when called again with holdint(1) nonzero. The last ICNTL(6) columns give a
// pivot only when no other column is left.
//   iq(1..N)    read: the start of each column in A, IRN; written: the column in each position of the order
//   ip(1..M)    read with the column order given (ICNTL(7) = 2): the row preference; written: each row's position
//   cntl(1..4)  read; icntl(1..7) read; info(1..7) written, as the MA50A family
//   holdint, holdreal  read and written: the state of a pause (holdint(1) = 0 starts the block)
void ma50ag(int m, int n, int ne, BlockAnalyseArrays& arrays, std::span<int> iq, std::span<const float> cntl,
            std::span<const int> icntl, std::span<int> ip, int& np, std::span<int> info, float& rinfo,
            std::span<const bool> debg, HoldInt50A& holdint, HoldReal50A& holdreal, std::string_view compress_option,
            int compress_turned_on, float& cpu_for_compressions, Status& status);

// The changed MA50B: factors of one block with the pivot sequence of ma50ag; pauses with INFO(1) = 11 when
// FACT and IRNF are full. iw holds 2*M + 4*N integers, w M reals.
void ma50bg(int m, int n, int ne, int job, std::span<const float> aa, std::span<const int> irna,
            std::span<const int> iptra, std::span<const float> cntl, std::span<const int> icntl, std::span<int> ip,
            std::span<const int> iq, int np, int lfact, std::span<float> fact, std::span<int> irnf,
            std::span<int> iptrl, std::span<int> iptru, std::span<float> w, std::span<int> iw, std::span<int> info,
            float& rinfo, std::span<const bool> debg, HoldInt50B& holdint, HoldReal50B& holdreal, Status& status);

// MA48D: one solve through the block triangular form. iblock holds (order, flag, factor start) per block.
void ma48d(int n, int ne, int la, std::span<const float> a, std::span<const float> aa, std::span<const int> irn,
           std::span<const int> irna, std::span<const int> iptrd, std::span<const int> iptro, int nb,
           std::span<const int> iblock, std::span<const int> iptrl, std::span<const int> iptru,
           std::span<float> rhs, std::span<float> x, bool trans, std::span<const int> icntl5, std::span<float> w);

// MA50C: one solve with the factors of one block.
void ma50c(int m, int n, std::span<const int> icntl, std::span<const int> iq, int np, bool trans, int lfact,
           std::span<const float> fact, std::span<const int> irnf, std::span<const int> iptrl,
           std::span<const int> iptru, std::span<const float> b, std::span<float> x, std::span<float> w,
           std::span<int> info);

namespace lu {

// The work buffer that BLAS needs on the calling thread, mapped now, before any LU work of the run, since
// BLAS itself would ask for it again and again when the system refuses it: true when it is there, or fails the
// routine with a message that names the limit that refused it and the amount.
bool blas_ready(const Routine& routine);

}  // namespace lu

}  // namespace yarv
