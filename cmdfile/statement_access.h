// How the rest of the program reads the stored statements of the Command file.
//
// Statements are numbered from 1. A position inside a statement counts from 1 at its first character; only
// cmsep takes a position in the store itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

// Hands out the first statement not yet taken whose leading words are those of the phrase (keywords in full,
// letter case ignored); 0 when there is none. Each statement is handed out once in a run.
int cmgnck(std::string_view phrase);

// The characters of a statement from a position to its end.
std::string cmrfpc(int statement, int position, Status& status);

// The word that follows a position after `skip` words have been passed over; a text in double quotes is one
// word. `next` becomes the position just after the word (it may be the caller's `position` variable).
std::string cmgnwc(int statement, int position, int& next, int skip, Status& status);

// Like cmgnwc, but the word must be the expected one (letter case ignored); any other is reported as an
// error.
void cmexwd(std::string_view expected, int statement, int position, int& next, int skip, Status& status);

// Shows a statement with a marker under a position of the store, as a syntax ("sy") or semantic ("sm") error.
// The caller explains the error and sets the status.
void cmsep(std::string_view type, int statement, int store_position, Status& status);

// The value of an option statement; only the member of the kind asked for is filled.
struct CommandValue {
  bool found = false;
  std::string text;
  int integer = -1;
  float real = -1.0f;
};

// Takes the statement that begins with the phrase and reads its word number `word_number` as a word (kind
// 'c'), an unsigned integer ('i') or a real ('r'). The value must be the last word, and the statement must
// not be repeated.
CommandValue cmpsc(std::string_view phrase, char kind, int word_number, Status& status);

// The one of `letters` with which the value of an option statement begins; nothing when there is no such
// statement.
std::optional<char> cmpsoc(std::string_view phrase, int word_number, std::string_view letters,
                           Status& status);

// Reads "<phrase> = yes|no ;" into the flag and confirms the choice; without the statement the flag is
// unchanged.
void cmpyn(std::string_view phrase, bool& flag, std::string_view yes_text, std::string_view no_text,
           Status& status);

// Removes the double quotes around a text and replaces every "<key>" in it; an error when that is not
// allowed.
void qvreps(std::string_view key, bool allowed, std::string_view replacement, std::string& text,
            Status& status);

// A file name without its ".cmf"; not found (and empty) when it does not end so. The root is a view of the
// name given, valid while that name is unchanged.
struct CommandFileRoot {
  bool found = false;
  std::string_view root;
};
CommandFileRoot zgcmrt2(std::string_view file_name);

// The root of the run's Command file, a view of `qvbas1::cmdfil`.
CommandFileRoot zgcmrt();

// Turns a word of a statement into a file name: quotes removed, "<cmf>" replaced by the root of the Command
// file.
void zgecmf(std::string& text, Status& status);

// How many rows the extra statements can add to the tables of the model.
struct ExtraStatementCounts {
  int nexfl = 0;  // files
  int nexst = 0;  // sets
  int nexss = 0;  // subsets, those implied by set expressions included
  int nexwr = 0;  // writes
  int nexds = 0;  // displays
  int nextr = 0;  // transfers
  int nexig = 0;  // all of them
};
ExtraStatementCounts zgcexs(bool command_file_used, Status& status);

}  // namespace yarv
