// The records between the description and the values of an "RE" array: one labelling record, then one
// block of element names for each distinct set whose elements are known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/arrays/array_labels.h"
#include "files/header_array/description.h"
#include "frame/frame.h"

namespace yarv {

// Version 2 keeps this much of a name.
inline constexpr int kMaxLabelLength = 40;

// The first pass of `writeseteltinfo`: checks the labels against the sizes and returns the counts and name
// lengths that the description needs.
HaExtraInfo measure_labels(std::string_view header, const Dimensions7& sizes, const ArrayLabels& labels,
                           Status& status);

// Writes the labels after a description of the version.
void writeseteltinfo(int unit, std::string_view header, int version, const Dimensions7& sizes,
                     const ArrayLabels& labels, Status& status);

// What the labelling record leaves for the reader of the blocks.
struct PendingLabels {
  int nsets = 0;  // blocks to come
  std::vector<std::string> single_elements;
};

// Read the labelling record (rdhset), the blocks (rdhseb) or both (rdhase). With null labels they are
// passed over.
PendingLabels rdhset(int unit, const Description& description, ArrayLabels* labels, Status& status);
void rdhseb(int unit, const Description& description, const PendingLabels& pending, ArrayLabels* labels,
            Status& status);
void rdhase(int unit, const Description& description, ArrayLabels* labels, Status& status);

}  // namespace yarv
