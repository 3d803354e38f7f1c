#pragma once

#include <array>
#include <string>

#include "frame/state_reset.h"

// State of a master or servant run. (The routines of the module are in multistep/.)
namespace yarv::mslave {

inline bool ismaster = false;
inline bool isslave = false;
inline int numberslaves = 0;
inline int maxnumberslaves = 0;

// Indexed by the number of the multi-step calculation, 1 to 3; element 0 is not used.
inline std::array<bool, 4> dokmstslbyslave{};     // left to a servant
inline std::array<bool, 4> doingkmstslbyslave{};  // that servant is at work
inline std::array<int, 4> slavekmstsl{};          // k when left to a servant, else 0
inline std::array<std::string, 4> slaveworkdir{};

// On a master: the full names of the files in the directory of each servant.
struct ServantFiles {
  std::string set, slc, output, job, log, cmf, xs, xt, swk, pwk, sbt, iwk, pns, en0, slavestop, masterstop, finished,
      running, solution, checksums, inputs;
};
inline std::array<ServantFiles, 4> slavefiles{};
// The process of each servant, 0 when none runs; the master reaps every one it starts. Its process id stands
// for the pair of handles that a job launch returns: one number is all that testing and ending the process
// needs (multistep/internal/servant_processes.h).
inline std::array<int, 4> slavepid{};
// The wait status of each servant's process once reaped, -1 until then: its results count only after an exit
// with code 0.
inline constexpr std::array<int, 4> no_slaveend{-1, -1, -1, -1};
inline std::array<int, 4> slaveend = no_slaveend;
// The token of each servant's job (in its Job file), which its Slave Output file must carry.
inline std::array<std::string, 4> slavejobtoken{};
// The directories that this run has created, and so may remove.
inline std::array<bool, 4> slavedirmade{};
// The master also asks the process layer whether a servant has ended.
inline bool masterusesqvisjobdone = true;

// On a servant: its job ...
inline int thisslavekmstsl = 0;
inline int thisslaveksint = 0;
inline int thisslaveksinta = 0;  // the master's attempt count
inline std::string mastercmffile;
inline std::string thisslavejobtoken;

// ... its directory and the files in it.
inline std::string thisslaveworkdir;
inline std::string thisslavesetinfofile;
inline std::string thisslaveslcinfofile;
inline std::string thisslaveoutputfile;
inline std::string thisslavejobfile;
inline std::string thisslavelogfile;
inline std::string thisslavecmffile;
inline std::string thisslavexsfile;
inline std::string thisslavextfile;
inline std::string thisslaveswkfile;
inline std::string thisslavepwkfile;
inline std::string thisslavesbtfile;
inline std::string thisslaveiwkfile;
inline std::string thisslaveensfile;
inline std::string thisslavepnsfile;
inline std::string thisslavestopfile;
inline std::string thisslavemasterstopfile;
inline std::string thisslavefinishedfile;
inline std::string thisslaverunningfile;
inline std::string thisslavechecksumsfile;
inline std::string thisslaveinputsfile;

inline void reset() {
  ismaster = false;
  isslave = false;
  numberslaves = 0;
  maxnumberslaves = 0;
  dokmstslbyslave = {};
  doingkmstslbyslave = {};
  slavekmstsl = {};
  slaveworkdir = {};
  slavefiles = {};
  slavepid = {};
  slaveend = no_slaveend;
  slavejobtoken = {};
  slavedirmade = {};
  masterusesqvisjobdone = true;
  thisslavekmstsl = 0;
  thisslaveksint = 0;
  thisslaveksinta = 0;
  mastercmffile.clear();
  thisslavejobtoken.clear();
  thisslaveworkdir.clear();
  thisslavesetinfofile.clear();
  thisslaveslcinfofile.clear();
  thisslaveoutputfile.clear();
  thisslavejobfile.clear();
  thisslavelogfile.clear();
  thisslavecmffile.clear();
  thisslavexsfile.clear();
  thisslavextfile.clear();
  thisslaveswkfile.clear();
  thisslavepwkfile.clear();
  thisslavesbtfile.clear();
  thisslaveiwkfile.clear();
  thisslaveensfile.clear();
  thisslavepnsfile.clear();
  thisslavestopfile.clear();
  thisslavemasterstopfile.clear();
  thisslavefinishedfile.clear();
  thisslaverunningfile.clear();
  thisslavechecksumsfile.clear();
  thisslaveinputsfile.clear();
}
inline const StateReset state_reset{reset};

}  // namespace yarv::mslave
