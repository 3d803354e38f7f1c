// Finding stored statements, fetching their words, and showing the place of an error.
#include <algorithm>

#include "cmdfile/statement_access.h"
#include "cmdfile/statement_store.h"

namespace yarv {

namespace {

bool begins_with_phrase(std::string_view text, std::string_view phrase) {
  int position = 1;
  for (auto wanted = qvgnwl(phrase, 1); wanted; wanted = qvgnwl(phrase, wanted->end + 1)) {
    const auto word = qvgnwl(text, position);
    if (!word || !iccheq(word->text, wanted->text)) return false;
    position = word->end + 1;
  }
  return true;
}

// Where cmexwd puts its marker: in the first word at or after the position, one character further when words
// were to be passed over.
int marker_position(int statement, int position, int skip) {
  const std::string_view text = statement_text(statement);
  const auto blank_at = [text](int at) { return at <= std::ssize(text) && text[at - 1] == ' '; };
  int at = blank_at(position) ? position + 1 : position;
  for (; skip > 0 && blank_at(at + 1); --skip) at += 2;
  if (skip > 0) ++at;
  return statement_start(statement) + at - 1;
}

constexpr int shown_width = 76;

// Where the shown part of a statement begins, so that the place of the error is near its middle.
int window_offset(int length, int place) {
  constexpr int half = shown_width / 2;
  if (length <= shown_width) return 0;
  if (length - 1 - place <= half) return length - shown_width;
  return place > half ? place - half + 1 : 0;
}

}  // namespace

// The phrase's words are walked until it has no more, and each statement is compared whole, not in windows of
// a fixed width, so no word of the phrase can go missing during the comparison.
int cmgnck(std::string_view phrase) {
  for (int statement = 1; statement <= qvcm::ncm; ++statement) {
    if (statement_taken(statement) || !begins_with_phrase(statement_text(statement), phrase)) continue;
    qvcm::cmst(statement) = -qvcm::cmst(statement);
    return statement;
  }
  return 0;
}

std::string cmrfpc(int statement, int position, Status& status) {
  const Routine routine("CMRFPC", status);
  const std::string_view text = statement_text(statement);
  // The characters are returned as a text of their own length: a lack of memory for it is this routine's
  // allocation failure.
  std::string characters;
  with_work_arrays(routine,
                   [&] { characters = text.substr(std::min<std::size_t>(position - 1, text.size())); });
  return characters;
}

// The text from the position is walked whole, not in windows of a fixed width that move on past the last word
// seen: the words are the same, and no word can be cut at the edge of a window.
std::string cmgnwc(int statement, int position, int& next, int skip, Status& status) {
  const Routine routine("CMGNWC", status);
  const std::string_view text = statement_text(statement);
  auto word = qvgnw3(text, position, "", true);
  for (; word && skip > 0; --skip) word = qvgnw3(text, word->end + 1, "", true);
  if (!word) {
    routine.internal_error("E-Word not found");
    return {};
  }
  next = word->end + 1;
  // The word is returned as a text of its own length: a lack of memory for it is this routine's allocation
  // failure.
  std::string found;
  with_work_arrays(routine, [&] { found = word->text; });
  return found;
}

void cmexwd(std::string_view expected, int statement, int position, int& next, int skip, Status& status) {
  const Routine routine("CMEXWD", status);
  // The word is taken whole, not cut to 512 characters: a word lies within one line, whose part before its
  // comment holds at most 500 characters, so such a cut could never shorten the word that is shown.
  const std::string word = cmgnwc(statement, position, next, skip, status);
  if (routine.failed() || icceq2(word, expected)) return;
  cmsep("sm", statement, marker_position(statement, position, skip), status);
  routine.say(R"(\x Expected '%t' but found '%t'.)", expected, word);
  if (routine.failed()) return;
  routine.fail("E-Error in Command file statement");
}

namespace {

void show_error_place(std::string_view type, int statement, int store_position, const Routine& routine) {
  const int start = statement_start(statement);
  const int end = qvcm::cmen(statement);
  if (store_position < start || store_position - 3 > end) {
    routine.say(R"(\n \%\% START=%i, END=%i)", start, end);
    routine.say(" but CMCHPS=%i", store_position);
    if (routine.failed()) return;
    return routine.internal_error("E-CMCHPS is out of range");
  }

  const std::string_view text = statement_text(statement);
  const int offset = std::min(store_position, end) - start;
  // The window is placed around the error, so its marker always falls inside the shown text.
  const int window = window_offset(end - start + 1, offset);
  routine.say(R"(\n %t\n %t)", text.substr(window, shown_width), std::string(offset - window, ' ') + '?');
  if (routine.failed()) return;

  if (type != "sy" && type != "sm") return routine.internal_error("E-Unexpected TYPE");
  routine.say(R"( \%\% %t error in Command file statement number %i near\n      character number %i.)",
              type == "sy" ? "Syntax" : "Semantic", statement, offset + 1);
}

}  // namespace

void cmsep(std::string_view type, int statement, int store_position, Status& status) {
  const Routine routine("CMSEP", status);
  // The line of the marker is a text of its own: a lack of memory for it is this routine's allocation
  // failure.
  with_work_arrays(routine, [&] { show_error_place(type, statement, store_position, routine); });
  routine.trace();
}

}  // namespace yarv
