// The accuracy "face" numbers of a subinterval and of the overall results, and the verdict on too low accuracy.
#include <cmath>

#include "datafiles/datafiles.h"
#include "frame/common/zgbas1.h"
#include "frame/common/zgdebg.h"
#include "frame/common/zglowacc.h"
#include "frame/common/zgpf1.h"
#include "frame/common/zgrcw1.h"
#include "multistep/accuracy.h"
#include "multistep/extrapolation.h"
#include "multistep/internal/accuracy_faces.h"

namespace yarv::multistep {
namespace {

// Figures of a single-precision result: the counts beyond are not read.
constexpr int kCountedFigures = 6;
// The test is inclusive: face 3 is already low and face 4 is not.
constexpr int kLowFace = 3;

// The upper end of the tenths of average figures that give each face number 0 to 10.
constexpr std::array<int, 11> kFaceTops{8, 16, 24, 32, 39, 45, 50, 54, 57, 59, 60};

// Face 0 is a real number, the worst one, so absence is told by a negative value and not by zero.
bool present(int face) { return face >= 0; }

// `format` takes the face first and the minimum second. The minimum has no effect unless `set` is
// true.
struct Minimum {
  bool set;
  int value;
  std::string_view format;
  std::string_view reason;
};

// The first minimum that a face number falls short of ends the call.
bool below(const Minimum& minimum, int face, const Routine& routine) {
  // A face equal to its minimum passes, and an absent face falls short of nothing.
  if (!minimum.set || !present(face) || face >= minimum.value) return false;
  routine.say(minimum.format, face, minimum.value);
  // A failure while writing the message stays the one reported; the result is true in either case,
  // so the caller stops.
  if (!routine.failed()) routine.fail(minimum.reason);
  return true;
}

// Makes no judgement of its own: every call ends in a failed status. Switch 171 only chooses the
// wording.
void stop_at_very_end_of_run(const Routine& routine) {
  const bool each = zgdebg::debg(171);
  routine.say(R"(\n \%\% Stopping with a fatal error since accuracy\x\n  was too low at the end of %t subinterval.)",
              each ? "one" : "the final");
  routine.say(R"( Check the "face" numbers and the accuracy summaries\x\n  at the end of %t subinterval.)",
              each ? "each" : "the final");
  if (!routine.failed()) routine.fail("E-Accuracy too low");
}

}  // namespace

// Averages the accurate figures over the results and looks the average up in kFaceTops. For counts
// {0,0,0,0,2,2,4} the sums are 8 results and 42 figures, an average of 5.25. That rounds to 53
// tenths, which is above 50 but not above 54, so the face is 7.
int face_number(std::span<const int> counts, Status& status) {
  const Routine routine("ZGFACE", status);
  float results = 0.0f;
  float figures = 0.0f;
  // Entry k counts the results with k figures. Entries past 6 enter neither sum, so they do not
  // shift the average.
  for (int k = 0; k <= kCountedFigures && k < std::ssize(counts); ++k) {
    results += static_cast<float>(counts[static_cast<std::size_t>(k)]);
    figures += static_cast<float>(k) * static_cast<float>(counts[static_cast<std::size_t>(k)]);
  }
  // Without any counted result there is no average to take; this return also keeps the division
  // below from a zero divisor.
  if (results <= 0.0f) return kNoFace;
  const float average = figures / results;
  const long tenths = std::lround(average * 10.0f);
  // The tops ascend, so the first one not below the average gives the face. Counts that are not
  // negative average at most 6 figures, 60 tenths, which the last top still takes.
  for (int face = 0; face < std::ssize(kFaceTops); ++face) {
    if (tenths <= kFaceTops[static_cast<std::size_t>(face)]) return face;
  }
  routine.internal_error("E-ScoreDeterminingFaceNo too large");
  return kNoFace;
}

namespace {

// Works in a fixed order: checks the arguments, computes and reports the faces, applies the
// command line minimums, and only then judges low accuracy. The faces are thus written even when a
// minimum then ends the call.
void judge(std::string_view when, char kind, std::span<const int> data, std::span<const int> solution,
           int current, int last, const Routine& routine) {
  Status& status = routine.status();
  if (zgpf1.nmstsl != 3) return;
  if (kind != 'b' && kind != 'v') return routine.internal_error({"E-Unexpected CASE:", std::string(1, kind)});
  bool final = false;
  if (when == "endint") {
    // Under automatic accuracy no subinterval is final, not even the last; only the "end" call is.
    final = !zgrcw1.automatic_accuracy && current == last;
  } else if (when == "end") {
    final = true;
  } else {
    return routine.internal_error({"E-Unexpected WhenCalled:", when});
  }
  // The last index that both tables have. The size is converted to int before 1 is taken off, so
  // an empty table gives -1 and is refused below as too small.
  const int mmfig = static_cast<int>(std::min(data.size(), solution.size())) - 1;
  if (mmfig > kLastFigureIndex) return routine.internal_error("E-LMMFIG too small");
  if (mmfig < kCountedFigures) return routine.internal_error("E-MMFIG to small");

  // face_number's failure is traced under this routine's name already.
  const int variables = face_number(solution, status);
  if (status.failed()) return;
  // Kind 'v' leaves the data face absent, which switches off its message, its minimums and its
  // part in the low verdict.
  const int data_face = kind == 'b' ? face_number(data, status) : kNoFace;
  if (status.failed()) return;
  if (present(variables) && present(data_face)) {
    routine.say(R"(\n Variable accuracy "face" number is %i (out of 10).\x\n Data accuracy "face" number is %i (out of 10).\n)",
                variables, data_face);
  } else if (present(variables)) {
    routine.say(R"(\n Variable accuracy "face" number is %i (out of 10).\n\x)", variables);
  } else if (present(data_face)) {
    routine.say(R"(\n Data accuracy "face" number is %i (out of 10).\n)", data_face);
  }
  if (routine.failed()) return;

  // A low data face counts only beside a variable face: variables 5 with data 3 is low, data 3
  // alone is not. Under automatic accuracy a subinterval is never low here.
  bool low = false;
  if (final || !zgrcw1.automatic_accuracy) {
    low = (present(variables) && variables <= kLowFace) ||
          (present(variables) && present(data_face) && data_face <= kLowFace);
  }

  using namespace zgbas1;
  // These two minimums hold at "endint" and at "end" alike, the variable face being tested first.
  if (below({minvfacesetcommandline, minvfaceintcommandline, "VarFaceNo=%i is less than MinVFaceIntCommandLine=%i",
             "E-VarFaceNo less than MinVFaceIntCommandLine"},
            variables, routine) ||
      below({mindfacesetcommandline, mindfaceintcommandline, "DataFaceNo=%i is less than MinDFaceIntCommandLine=%i",
             "E-DataFaceNo less than MinDFaceIntCommandLine"},
            data_face, routine)) {
    return;
  }
  // The overall results must meet this second pair of minimums as well.
  if (when == "end" &&
      (below({minoallvfacesetcommandline, minoallvfaceintcommandline,
              "VarFaceNo=%i is less than MinOALLVFaceIntCommandLine=%i",
              "E-VarFaceNo less than MinOALLVFaceIntCommandLine"},
             variables, routine) ||
       below({minoalldfacesetcommandline, minoalldfaceintcommandline,
              "DataFaceNo=%i is less than MinOALLDFaceIntCommandLine=%i",
              "E-DataFaceNo less than MinOALLDFaceIntCommandLine"},
             data_face, routine))) {
    return;
  }
  // Switch 191 silences only the low verdict; the minimums above have been applied by now.
  if (zgdebg::debg(191) || !low) return;

  // Here low accuracy is recorded in zglowacc and the status is left without a failure, so that
  // the run can go on and complete its files.
  if (final || zgdebg::debg(171)) {
    routine.say(R"(\n \%\%WARNING. Accuracy is too low - see the\x\n    latest "face" number(s) and the\n%t.)",
                "  accuracy summaries just above");
    routine.say(R"(Since this is the last subinterval, will continue to the end\x\n  to complete all files, but will then end with %t.\n)",
                "a fatal error");
    if (routine.failed()) return;
    zglowacc.too_low = true;
    return;
  }
  // A low subinterval that is not final, with switch 171 off, fails at once.
  routine.say(R"(\n \%\% Stopping because accuracy is too low.\x\n  Check the latest "face" number(s) and the\n%t.\n)",
              "  accuracy summaries just above");
  if (!routine.failed()) routine.fail("E-Accuracy too low");
}

}  // namespace

void judge_faces(std::string_view when, char kind, std::span<const int> data, std::span<const int> solution,
                 int current, int last, Status& status) {
  const Routine routine("ZGFACE", status);
  // The messages and the texts of the internal errors are made on the heap: a lack of memory for them is this
  // routine's allocation failure, for the overall summary's call as for the main program's.
  with_work_arrays(routine, [&] { judge(when, kind, data, solution, current, last, routine); });
}

}  // namespace yarv::multistep

namespace yarv {

void zgface(std::string_view action, Status& status) {
  const Routine routine("ZGFACE", status);
  // This test comes before the one for "veryend", so with any other nmstsl even that action
  // returns without a failure.
  if (zgpf1.nmstsl != 3) return;
  if (action == "veryend") {
    // Its messages are made on the heap: a lack of memory for them is this routine's allocation failure.
    return with_work_arrays(routine, [&] { multistep::stop_at_very_end_of_run(routine); });
  }
  multistep::judge_faces(action, 'b', updated_data_accuracy::all.by_figures, subinterval_accuracy::by_figures,
                         zgpf1.ksint, zgpf1.nsubint, status);
}

}  // namespace yarv
