#pragma once
// The record files of the sample registry: the fixture text (sample_record_files.txt, compiled
// in) written below a component directory, and the word index built at each location it names.
#include <string>
#include <string_view>

#include "calvexinary/variant.h"

namespace nw::tools {

// The fixture as written in sample_record_files.txt.
std::string_view SampleRecordFilesText();

// The text with each {days-ago:N} replaced by the date N days before `today`, as dd/mm/yyyy.
std::string ExpandFixtureDates(std::string_view text, Date today);

// Writes the record files below component_dir. Raises ComError when they cannot be written.
void WriteSampleRecordFiles(const std::string& component_dir);

}  // namespace nw::tools
