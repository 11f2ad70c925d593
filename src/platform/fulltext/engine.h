#pragma once
// The full-text engine, called as the component calls its outside engine. A call that fails
// writes a NUL-ended message into its error record and leaves the record untouched when it
// succeeds; nothing is thrown. Instances live in one process-wide registry, so a handle works
// from any thread; which instance is current is kept per thread. Paths are absolute.
#include <cstdint>
#include <span>

#include "platform/fulltext/records.h"

namespace nw::fulltext {

using Buffer = std::span<char, kBufferSize>;

// Opens an instance, makes it current on this thread and writes its handle (> 0, unique
// among open instances; 0 on failure). The engine directory and the init record are not used.
void Init_Instance(std::int32_t reserved, const char* engine_dir, ISYSInitRecord& init,
                   std::int16_t& handle, ErrorRecord& error);
// An unknown handle leaves the current instance as it was.
void Switch_Instance(std::int16_t handle, ErrorRecord& error);
// index_path names the index folder ("\" or "/" separators; a drive letter is dropped).
void Open_Database(const char* index_path, std::int32_t reserved, ErrorRecord& error);
// Also drops the found documents and closes the open documents.
void Close_Database(ErrorRecord& error);
// No instance is current afterwards.
void Close_Instance(ErrorRecord& error);

// find_mode 2 conflates word forms, 0 matches words as typed. FoundCount is always written.
void Perform_Find(const char* query, std::int32_t find_mode, std::int32_t reserved,
                  ISYSFoundList& found, ErrorRecord& error);
void Perform_English_Find(const char* query, std::int32_t reserved, ISYSFoundList& found,
                          ErrorRecord& error);
// 0 relevance, 1 path, 2 title, 3 file date newest first; other types keep the order.
void Sort_Documents(std::int16_t sort_type, ErrorRecord& error);
// index is 1-based.
void Get_Document_Record(std::int32_t index, ISYSDocumentRecord& record, ErrorRecord& error);

// Opens a document of the open index by its path as the index reports it; returns its
// handle (> 0), or 0 on failure. Writes the line count, the document number as the second
// number, and the file name, a NUL and NULs into file_name.
std::int16_t Open_Unfound_Document(const char* path, std::int32_t& line_count,
                                   std::int32_t& second, Buffer file_name, ErrorRecord& error);
// Writes the line with its hits marked by the find that was current when the document was
// opened, a NUL and NULs.
void Get_Document_Line(std::int16_t doc, std::int32_t line, Buffer buffer, ErrorRecord& error);
void Close_Document(std::int16_t doc, ErrorRecord& error);

}  // namespace nw::fulltext
