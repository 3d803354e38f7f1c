// The program's own list of manual topics: the number of its rows, the date of the manual's edition that it
// belongs to, and its three columns (topic id, section number, title).
#pragma once

#include <span>
#include <string_view>

#include "frame/frame.h"

namespace yarv {

using TopicIdText = FixedText<20>;
using TopicSectionText = FixedText<12>;
using TopicTitleText = FixedText<70>;

// The program's own list, in the form of the local manual's topic block.
std::string_view built_in_topic_list();

// None of these can fail. Each reads the list given, which is the program's own unless a test passes another.
void getnhelpid(int& n, std::string_view list = built_in_topic_list());
void gethelpdate(int& d, std::string_view list = built_in_topic_list());

// Each fill writes every row of the list, blank-padded, into the first rows of the column, and nothing else:
// rows beyond the list keep what they held. The count is not used; it agrees with the rows because both come
// from the one list. A column shorter than the list takes the rows it has room for, rather than being written
// past its end.
void setmanref_id(std::span<TopicIdText> ids, int n, std::string_view list = built_in_topic_list());
void setmanref_sectionno(std::span<TopicSectionText> sections, int n, std::string_view list = built_in_topic_list());
void setmanref_text(std::span<TopicTitleText> titles, int n, std::string_view list = built_in_topic_list());

}  // namespace yarv
