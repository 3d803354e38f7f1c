// The Condensation Info file: what remains of the model after condensation, and a matching of its variables to
// its equations by name and size, whose unmatched variables may serve as a closure.
#include <algorithm>
#include <cctype>
#include <vector>

#include "files/files.h"
#include "frame/frame.h"
#include "modeldesc/modeldesc.h"
#include "multistep/solution_file.h"
#include "statements/statements.h"

namespace yarv {
namespace {

constexpr int kLineWidth = 150;
constexpr std::size_t kKeyLength = 50;

// An integer right-aligned in the width, or asterisks when it does not fit.
std::string fixed_integer(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (std::ssize(digits) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

std::string padded(std::string_view text, int width) {
  std::string result(text.substr(0, static_cast<std::size_t>(std::max(width, 0))));
  result.resize(static_cast<std::size_t>(std::max(width, 0)), ' ');
  return result;
}

std::string right_aligned(std::string_view text, int width) {
  if (std::ssize(text) >= width) return std::string(text.substr(0, static_cast<std::size_t>(width)));
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + std::string(text);
}

// A field of a line built from the letters A and I: a text as it is, or an integer of the format's width.
struct Field {
  std::string text;
  std::int64_t integer = 0;
  bool is_integer = false;
};
Field text_field(std::string_view text) { return {.text = std::string(text)}; }
Field integer_field(std::int64_t value) { return {.integer = value, .is_integer = true}; }

// The line of a run-time format "(1x" followed by ",A" or ",Iw" for each letter; as with a format, the line ends
// at the first letter for which no field is left. It applies the format that `mkfmt` would build, so no
// format text is built.
std::string formatted_line(std::string_view letters, int width, std::initializer_list<Field> fields) {
  std::string line = " ";
  auto field = fields.begin();
  for (const char letter : letters) {
    if (field == fields.end()) break;
    line += letter == 'I' ? fixed_integer(field->integer, width) : field->text;
    ++field;
  }
  return line;
}

// The text in a field of the length, filled with blanks or cut, in upper case.
std::string mkupper(std::string_view text, std::size_t length) {
  std::string result = padded(text, static_cast<int>(length));
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// The equation's name without its prefix "E_$" or "E_".
std::string trunceq(std::string_view name) {
  const std::string_view kept = trimmed(name);
  if (kept.size() > 3 && kept.starts_with("E_$")) return std::string(kept.substr(3));
  if (kept.size() >= 3 && kept.starts_with("E_")) return std::string(kept.substr(2));
  return std::string(kept);
}

bool same_key(std::string_view a, std::string_view b) {
  return mkupper(a, kKeyLength) == mkupper(b, kKeyLength);
}

// The permutation that qvqsort gives for the keys of items 1 to `count`, positions from 1. The keys and the
// permutation are work vectors of the routine, one entry per equation or variable.
template <class Key>
bool sorted_order(const Routine& routine, int count, bool descending, Key key, std::vector<int>& index) {
  std::vector<float> keys;
  if (!make_work_vector(routine, keys, count) || !make_work_vector(routine, index, count)) return false;
  for (int i = 1; i <= count; ++i) keys[static_cast<std::size_t>(i - 1)] = key(i);
  if (count > 0) qvqsort(descending, keys, index);
  return true;
}

class Report {
 public:
  Report(int unit, const Routine& routine) : unit_(unit), routine_(routine) {}

  // The text without trailing blanks as one line; false once the status holds an error.
  bool canwrite(std::string_view text) {
    if (routine_.status().failed()) return false;
    qvtog('f', unit_, {"%t"}, {MessageArgument(trimmed(text))}, routine_.status());
    return !routine_.status().failed();
  }
  bool blankline() { return canwrite(" "); }  // an empty line the same way

  // A count that also goes to the terminal and the LOG.
  void both(std::string_view format, std::int64_t count) {
    if (!routine_.status().failed()) qvto1(format, " ", count, routine_.status());
    routine_.say_to('f', unit_, format, count);
  }

 private:
  int unit_;
  const Routine& routine_;
};

struct Tables {
  int numeq = dqinc1::numeq;
  int numvc = dqinc1::numvc;
  std::vector<int> vsize;   // by variable, from 1
  std::vector<int> eqmark;  // by equation
  std::vector<int> vmark;   // by variable
  std::vector<std::string> eqkey;
  std::vector<std::string> description;
  std::vector<int> loose_order;  // variables by the length of their names
  int name_width = 15;
  int size_width = 5;
};

std::string eqname(int j) { return std::string(trimmed(dqinc1::eqnam(j).view())); }
std::string vcname(int n) { return std::string(trimmed(dqinc1::vcnam(n).view())); }

bool write_equations(Report& report, const Routine& routine) {
  const int numeq = dqinc1::numeq;
  std::vector<int> order;
  const auto rows = [](int j) { return static_cast<float>(dqinc1::neq(j)); };
  if (!sorted_order(routine, numeq, true, rows, order)) return false;
  const std::string rule(52, '=');
  for (const std::string_view text : {std::string_view(rule), std::string_view(
                                          "Final status of Equations (in decreasing size order)"),
                                      std::string_view(rule),
                                      std::string_view("      Equation name   |   Size     | Status of equation"),
                                      std::string_view("----------------------|------------|--------------------")}) {
    if (!report.canwrite(text)) return false;
  }
  std::int64_t count = 0;
  for (const int j : order) {
    if (dqinc1::eqstat(j) != 'c') continue;
    count += dqinc1::neq(j);
    if (!report.canwrite(concat(" ", padded(dqinc1::eqnam(j).view(), 20), " | ",
                                fixed_integer(dqinc1::neq(j), 10), " |", "In condensed system"))) {
      return false;
    }
  }
  for (const int j : order) {
    const char stat = dqinc1::eqstat(j);
    if (stat == 'c') continue;
    if (stat != 'e' && stat != 'b') {
      routine.internal_error({"E-Invalid equation status value: ", std::string(1, stat)});
      return false;
    }
    const std::string_view what = stat == 'e' ? "ELIMINATED from system" : "Used for BACKSOLVING";
    if (!report.canwrite(concat(" ", padded(dqinc1::eqnam(j).view(), 20), " |[",
                                fixed_integer(dqinc1::neq(j), 10), "]|", padded(what, 22)))) {
      return false;
    }
  }
  report.both(R"(\n Number of equations in condensed system is %i)", count);
  return !routine.status().failed();
}

bool write_variables(Report& report, const Routine& routine) {
  const int numvc = dqinc1::numvc;
  int size = 0;
  const auto size_of = [&](int n) {
    size = zgcvsiz(ArrayKind::variable, n, routine.status());
    return !routine.failed();
  };
  std::vector<int> order;
  const auto components = [](int n) { return static_cast<float>(dqinc1::ncp(n)); };
  if (!sorted_order(routine, numvc, true, components, order)) return false;
  const std::string rule(46, '=');
  for (const std::string_view text : {std::string_view(rule),
                                      std::string_view("Status of Variables (in decreasing size order)"),
                                      std::string_view(rule),
                                      std::string_view("    Variable     |  Size      | Status of variable"),
                                      std::string_view("-----------------|------------|--------------------")}) {
    if (!report.canwrite(text)) return false;
  }
  std::int64_t count = 0;
  std::int64_t backsolved = 0;
  for (const int n : order) {
    if (dqinc1::vcstat(n) != 'c') continue;
    if (!size_of(n)) return false;
    count += size;
    if (!report.canwrite(concat(" ", padded(dqinc1::vcnam(n).view(), 15), " | ", fixed_integer(size, 10),
                                " | ", "In condensed system"))) {
      return false;
    }
  }
  for (const int n : order) {
    const char stat = dqinc1::vcstat(n);
    if (stat == 'c') continue;
    std::string_view what;
    if (stat == 's' || stat == 'B') {
      what = "SUBSTITUTED out";
    } else if (stat == 'b') {
      what = "BACKSOLVED for";
    } else if (stat == 'o') {
      what = "OMITTED";
    } else {
      routine.internal_error({"E-Invalid variable status value: ", std::string(1, stat)});
      return false;
    }
    if (!size_of(n)) return false;
    if (stat == 'b') backsolved += size;
    if (!report.canwrite(concat(" ", padded(dqinc1::vcnam(n).view(), 15), " |[", fixed_integer(size, 10),
                                "]| ", padded(what, 16)))) {
      return false;
    }
  }
  report.both(R"(\n\n Number of variables in condensed system is %i)", count);
  if (backsolved > 0) report.both(R"( Number of extra variables from backsolving is %i\n)", backsolved);
  return !routine.status().failed();
}

bool prepare(Tables& tables, const Routine& routine) {
  const auto index = [](int i) { return static_cast<std::size_t>(i); };
  std::size_t longest = 0;
  std::int64_t largest = 0;
  if (!make_work_vector(routine, tables.eqmark, tables.numeq + 1, -1) ||
      !make_work_vector(routine, tables.eqkey, tables.numeq + 1)) {
    return false;
  }
  for (int j = 1; j <= tables.numeq; ++j) {
    if (dqinc1::eqstat(j) == 'c') {
      tables.eqmark[index(j)] = 0;
      largest = std::max<std::int64_t>(largest, dqinc1::neq(j));
    }
    // The prefix is looked for in the upper-cased name, so that "e_" goes as "E_" does.
    tables.eqkey[index(j)] = mkupper(trunceq(mkupper(dqinc1::eqnam(j).view(), kKeyLength)), kKeyLength);
    longest = std::max(longest, eqname(j).size());
  }
  if (!make_work_vector(routine, tables.vsize, tables.numvc + 1) ||
      !make_work_vector(routine, tables.vmark, tables.numvc + 1, -1)) {
    return false;
  }
  for (int n = 1; n <= tables.numvc; ++n) {
    // Every size was found once already, as the variables were listed.
    tables.vsize[index(n)] = zgcvsiz(ArrayKind::variable, n, routine.status());
    if (routine.failed()) return false;
    const std::string name = vcname(n);
    // A variable "$del_Comp..." takes no part in the matching, but its size counts for the widths.
    if (dqinc1::vcstat(n) == 'c') {
      if (!name.starts_with("$del_Comp")) tables.vmark[index(n)] = 0;
      largest = std::max<std::int64_t>(largest, tables.vsize[index(n)]);
    }
    longest = std::max(longest, name.size());
  }
  // The order of the loose matching: by the length of the name, longest first.
  const auto name_length = [](int n) { return static_cast<float>(vcname(n).size()); };
  if (!sorted_order(routine, tables.numvc, true, name_length, tables.loose_order)) return false;
  tables.name_width = std::max(15, static_cast<int>(longest) + 1);
  tables.size_width = std::max(5, static_cast<int>(std::to_string(std::max<std::int64_t>(largest, 100)).size()) + 1);
  if (!make_work_vector(routine, tables.description, tables.numvc + 1, std::string("?"))) return false;
  for (int n = 1; n <= tables.numvc; ++n) {
    if (tables.vmark[index(n)] != 0) continue;
    for (int c = 1; c <= dqinc1::numcs; ++c) {
      if (dqinc1::csdif(c) != n) continue;
      tables.description[index(n)] = std::string(trimmed(dqinc1::csnam(c).view()));
      break;
    }
  }
  // The variables and equations that complementarities add take no part.
  for (int i = 1; i <= dqcomp::numcp; ++i) {
    for (const int item : {4, 7, 9, 11}) {
      const int n = dqcomp::cpint(item, i);
      // The numbers come from the Auxiliary files: one beyond the variables names none of them, and is passed
      // over rather than marked outside the table.
      if (n > 0 && n <= tables.numvc) tables.vmark[index(n)] = -1;
    }
    const std::string name(trimmed(std::string_view(dqcomp::cpchar(i).view()).substr(3, 20)));
    for (int j = 1; j <= tables.numeq; ++j) {
      for (const std::string_view ending : {"@L", "@U", "@E"}) {
        if (eqname(j) == concat("E_", name, ending)) tables.eqmark[index(j)] = -1;
      }
    }
  }
  return true;
}

class Matching {
 public:
  Matching(Report& report, Tables& tables) : report_(report), t_(tables) {}

  bool run(const Routine& routine) {
    const int n_width = t_.name_width;
    const int w = t_.size_width;
    heading_ = concat(" ", padded("Linear Variable", n_width), right_aligned("Size", w), "  ",
                      padded("Equation", n_width), right_aligned("Size", w));
    dashes_ = concat(" ", padded(std::string(15, '-'), n_width), right_aligned("----", w), "  ",
                     padded(std::string(8, '-'), n_width), right_aligned("----", w));
    const std::string short_heading = concat(" ", padded("Equation", n_width), right_aligned("Size", w));
    const std::string rule(54, '=');
    if (!report_.blankline() || !report_.canwrite(rule) ||
        !report_.canwrite("Matching Variables to Equations (for closure analysis)") || !report_.canwrite(rule) ||
        !report_.blankline() || !report_.canwrite("Only variables and equations in the condensed system are") ||
        !report_.canwrite("compared -- not those substituted, backsolved or omitted.")) {
      return false;
    }
    if (dqcomp::numcp > 0 && (!report_.canwrite("Some variables and equations generated automatically as") ||
                              !report_.canwrite("part of complementarities are also not listed below."))) {
      return false;
    }
    if (!direct() || !loose()) return false;
    if (!report_.blankline() || !report_.canwrite(concat(" Found ", qvaitc(differences_), " size differences.")) ||
        !report_.blankline()) {
      return false;
    }
    int unmatched = 0;
    if (!report_.canwrite(" ======== Unmatched Equations") || !report_.blankline()) return false;
    for (int j = 1; j <= t_.numeq; ++j) {
      if (t_.eqmark[static_cast<std::size_t>(j)] != 0) continue;
      if (unmatched == 0 && (!report_.canwrite(short_heading) ||
                             !report_.canwrite(dashes_.substr(0, static_cast<std::size_t>(1 + n_width + w))))) {
        return false;
      }
      if (!report_.canwrite(formatted_line("AIAAI", w, {text_field(padded(eqname(j), n_width)),
                                                    integer_field(dqinc1::neq(j))}))) {
        return false;
      }
      ++unmatched;
    }
    if (!report_.blankline() || !report_.canwrite(concat(" Found ", qvaitc(unmatched), " unmatched equations.")) ||
        !report_.blankline()) {
      return false;
    }
    return unmatched_variables(routine, unmatched) && !routine.status().failed();
  }

 private:
  std::string key_of(int n, int sweep) const {
    return sweep == 1 ? vcname(n) : t_.description[static_cast<std::size_t>(n)];
  }

  std::string first_line(int n, int j) const {
    return formatted_line("AIAAI", t_.size_width,
                          {text_field(padded(vcname(n), t_.name_width)),
                           integer_field(t_.vsize[static_cast<std::size_t>(n)]), text_field("  "),
                           text_field(padded(eqname(j), t_.name_width)), integer_field(dqinc1::neq(j))});
  }

  bool direct() {
    if (!report_.blankline() || !report_.canwrite("======== Direct or 1-to-1 Equation to Variable Matching") ||
        !report_.blankline() || !report_.canwrite(heading_) || !report_.canwrite(dashes_)) {
      return false;
    }
    for (int sweep = 1; sweep <= 2; ++sweep) {
      for (int n = 1; n <= t_.numvc; ++n) {
        if (t_.vmark[static_cast<std::size_t>(n)] != 0) continue;
        const std::string key = key_of(n, sweep);
        if (sweep == 2 && key == "?") continue;
        for (int j = 1; j <= t_.numeq; ++j) {
          if (t_.eqmark[static_cast<std::size_t>(j)] != 0 || !same_key(key, t_.eqkey[static_cast<std::size_t>(j)])) {
            continue;
          }
          t_.eqmark[static_cast<std::size_t>(j)] = n;
          t_.vmark[static_cast<std::size_t>(n)] = j;
          std::string line(trimmed(first_line(n, j)));
          if (dqinc1::neq(j) != t_.vsize[static_cast<std::size_t>(n)]) {
            line += " DIFFERENT!";
            ++differences_;
          }
          if (!report_.canwrite(line)) return false;
          break;
        }
      }
    }
    return report_.blankline() &&
           report_.canwrite(concat(" So far, found ", qvaitc(differences_), " size differences.")) &&
           report_.blankline();
  }

  bool loose() {
    if (!report_.canwrite(" ======== Loosely Matching one or more Equations to one Variable") || !report_.blankline() ||
        !report_.canwrite(heading_) || !report_.canwrite(dashes_)) {
      return false;
    }
    for (int sweep = 1; sweep <= 2; ++sweep) {
      for (const int n : t_.loose_order) {
        if (t_.vmark[static_cast<std::size_t>(n)] != 0) continue;
        const std::string key = key_of(n, sweep);
        if (sweep == 2 && key == "?") continue;
        const std::string wanted(trimmed(mkupper(key, kKeyLength)));
        int matched = 0;
        std::int64_t total = 0;
        int last = 0;
        for (int j = 1; j <= t_.numeq; ++j) {
          if (t_.eqmark[static_cast<std::size_t>(j)] != 0) continue;
          const std::string_view eqkey = trimmed(t_.eqkey[static_cast<std::size_t>(j)]);
          for (std::size_t d = 1; d <= 2; ++d) {
            if (eqkey.size() <= d) break;
            if (eqkey.substr(0, eqkey.size() - d) != wanted) continue;
            t_.eqmark[static_cast<std::size_t>(j)] = n;
            t_.vmark[static_cast<std::size_t>(n)] = j;
            total += dqinc1::neq(j);
            last = j;
            const std::string line =
                matched == 0 ? first_line(n, j)
                             : formatted_line("AAAAI", t_.size_width,
                                              {text_field(std::string(static_cast<std::size_t>(t_.name_width), ' ')),
                                               text_field(std::string(static_cast<std::size_t>(t_.size_width), ' ')),
                                               text_field("  "), text_field(padded(eqname(j), t_.name_width)),
                                               integer_field(dqinc1::neq(j))});
            if (!report_.canwrite(line)) return false;
            ++matched;
            break;
          }
        }
        const int size = t_.vsize[static_cast<std::size_t>(n)];
        if (matched >= 2 || (matched == 1 && dqinc1::neq(last) != size)) {
          std::string line(trimmed(formatted_line(
              "AIAAI", t_.size_width,
              {text_field(padded("Var size:", t_.name_width)), integer_field(size), text_field("  "),
               text_field(padded("Equ total size:", t_.name_width)), integer_field(total)})));
          if (total != size) {
            line += " DIFFERENT!";
            ++differences_;
          }
          if (!report_.canwrite(line) || !report_.blankline()) return false;
        }
      }
    }
    return true;
  }

  bool unmatched_variables(const Routine& routine, int unmatched) {
    const int n_width = t_.name_width;
    const int w = t_.size_width;
    const bool closure = differences_ == 0 && unmatched == 0;
    if (!report_.canwrite("======== Unmatched Variables: maybe exogenous") || !report_.blankline()) return false;
    if (closure) {
      for (const std::string_view text : {"ALL equations were matched by name and size to variables.",
                                          "Hence, the list below of unmatched variables may serve as",
                                          "a valid closure of the model. It is formatted so that you",
                                          "can paste it straight into your CMF file."}) {
        if (!report_.canwrite(text)) return false;
      }
      if (!report_.blankline() ||
          !report_.canwrite("  Exogenous    ! Automatic closure generated at runtime") ||
          !report_.canwrite(
              concat(padded("! Variable", n_width), " ", right_aligned("Size", w), "      Description"))) {
        return false;
      }
    } else {
      if (unmatched > 0 &&
          !report_.canwrite(concat(" ", qvaitc(unmatched), " equations were NOT matched to variables."))) {
        return false;
      }
      if (differences_ > 0 &&
          !report_.canwrite(concat(" ", qvaitc(differences_), " equations did NOT have matching size."))) {
        return false;
      }
      if (!report_.canwrite("Hence, the list below of unmatched variables will NOT be") ||
          !report_.canwrite("a valid closure of the model.")) {
        return false;
      }
    }
    const auto name_key = [](int n) {
      const std::string name = mkupper(vcname(n), 4);
      const auto code = [&](std::size_t i) { return static_cast<float>(static_cast<unsigned char>(name[i])); };
      return (code(0) * 128.0f + code(1)) * 128.0f + code(2) + code(3) / 128.0f;
    };
    std::vector<int> order;
    if (!sorted_order(routine, t_.numvc, false, name_key, order)) return false;
    for (const int n : order) {
      if (t_.vmark[static_cast<std::size_t>(n)] != 0) continue;
      const std::string label(trimmed(std::string_view(dqinc1::vclb(n).view())));
      const std::size_t first = label.find_first_not_of(' ');
      const std::string line = formatted_line(
          "AAIA", w,
          {text_field(padded(vcname(n), n_width - 1)), text_field("!"),
           integer_field(t_.vsize[static_cast<std::size_t>(n)]),
           text_field(concat(" ", first == std::string::npos ? std::string() : label.substr(first)))});
      if (!report_.canwrite(line)) return false;
    }
    if (closure) return report_.canwrite(" ;") && report_.canwrite("Rest endogenous; ! end of automatic closure");
    return true;
  }

  Report& report_;
  Tables& t_;
  std::string heading_, dashes_;
  int differences_ = 0;
};

}  // namespace

// The tables of the variables (numvc, vcnam, ncp, vcstat) and of the equations (numeq, eqnam, neq, eqstat) are
// read from dqinc1, as the other tables are, rather than passed beside the file name: the one caller would pass
// those very tables, and the sizes of the variables come from zgcvsiz, which finds each variable's sets in
// dqinc1 by its number, so a table passed in other than dqinc1's could not be sized.
void zgcnsi(std::string_view file_name, Status& status) {
  const Routine routine("ZGCNSI", status);
  std::string description = "CNSIUN";
  int unit = 0;
  qvuni2("new", unit, description, status);
  if (routine.failed()) return;
  qvuni2(concat("w", qvaitc(kLineWidth)), unit, description, status);
  if (!routine.failed() && !opflpn(unit, file_name, "new", "formatted", status)) {
    qvunit("end", unit, status);
    if (!routine.failed()) routine.fail("E-Unable to open Condensation Info file");
    return;
  }
  if (routine.failed()) return;
  Report report(unit, routine);
  Tables tables;
  // A failure leaves what was written so far: the file is closed and kept on every way out. The keys and the
  // lines are texts on the heap besides the work vectors: a lack of memory for any of them is this routine's
  // allocation failure too.
  bool done = false;
  with_work_arrays(routine, [&] {
    done = write_equations(report, routine) && write_variables(report, routine) && prepare(tables, routine) &&
           Matching(report, tables).run(routine);
  });
  if (done) qviefn(0, unit, "Condensation Information file is", status);
  Status own;
  close_and_free(unit, "keep", status.failed() ? own : status);
  routine.trace();
}

}  // namespace yarv
