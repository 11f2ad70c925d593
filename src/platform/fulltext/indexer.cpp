/*
 * Adds files to a Xapian index in one transaction, so that a batch is taken whole or not at all.
 * For each file, MakeDocument checks the path, reads the content, chooses a title and gathers the
 * terms; BuildIndex then stores the result under the file's path term. Failures travel up as
 * exceptions and become the error text there. Documents of files not in the list stay in the
 * index.
 */
#include "platform/fulltext/indexer.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <xapian.h>

#include "platform/fulltext/index_format.h"
#include "platform/fulltext/local_path.h"
#include "platform/fulltext/words.h"

namespace nw::fulltext {

namespace {

// How much of a file decides whether it is plain text.
constexpr std::size_t kSniffLength = 8192;

class IndexError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text has no control bytes but blanks, line ends and the old end-of-file mark.
bool LooksLikeText(std::string_view head) {
  // An empty file passes as text, while a single NUL byte is enough to fail.
  return std::none_of(head.begin(), head.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < ' ' && b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r' && b != 0x1A;
  });
}

// The first line that holds a word, blanks for control bytes, trimmed and cut to fit.
std::string TitleOf(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!Words(line).empty()) {
      std::string title;
      for (char c : line) title.push_back(static_cast<unsigned char>(c) < ' ' ? ' ' : c);
      title.erase(0, title.find_first_not_of(' '));
      title.erase(title.find_last_not_of(' ') + 1);
      if (title.size() > kMaxTitleLength) title.resize(kMaxTitleLength);
      return title;
    }
    start = end + 1;
  }
  return {};
}

std::string ReadForIndex(const std::filesystem::path& file, bool* by_content) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    throw IndexError("The file " + file.string() + " is not a readable regular file.");
  }
  std::ifstream in(file, std::ios::binary);
  std::string content(kSniffLength, '\0');
  in.read(content.data(), static_cast<std::streamsize>(content.size()));
  // A file shorter than the buffer sets eofbit and failbit, which is no error here, so only badbit
  // and a failed open count.
  if (in.bad() || !in.is_open()) throw IndexError("The file " + file.string() + " cannot be read.");
  // Without this cut a 100-byte file would keep 8092 zero bytes and be taken for binary.
  content.resize(static_cast<std::size_t>(in.gcount()));
  *by_content = LooksLikeText(content);
  if (!*by_content) return {};
  content.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw IndexError("The file " + file.string() + " cannot be read.");
  return content;
}

void AddTerms(std::string_view text, Xapian::Document* doc) {
  Xapian::termpos position = 0;
  for (const WordSpan& w : Words(text)) {
    // Counted before the length check, so an overlong word leaves a gap and its neighbours do not
    // look adjacent to a phrase search. Of three words with the middle one overlong, the others
    // get positions 1 and 3.
    ++position;
    if (w.length > kMaxWordLength) continue;
    std::string term = Term(text.substr(w.begin, w.length));
    doc->add_posting(term, position);
    doc->add_term(StemTerm(term));
  }
}

Xapian::Document MakeDocument(const std::filesystem::path& given, std::string* unique_term,
                              const BuildPlace* place) {
  if (!given.is_absolute()) throw IndexError("The file " + given.string() + " is not given by an absolute path.");
  std::filesystem::path file = given.lexically_normal();
  if (file.string().find('\\') != std::string::npos) {
    throw IndexError("The file " + file.string() + " has a \\ in its path, which stored paths use as separator.");
  }
  StoredDocument stored;
  stored.path = StoredPath(file);
  // EncodeDocument keeps the path length in one byte, so this limit must hold before the document
  // is encoded.
  if (stored.path.size() > kMaxPathLength) {
    throw IndexError("The path of " + file.string() + " is longer than 255 characters.");
  }
  // With a place, content and date come from the build tree while the stored path stays the final
  // one: with final_root /data and build_root /tmp/b, /data/x/a.txt is read from /tmp/b/x/a.txt.
  const std::filesystem::path source =
      place ? place->build_root / file.lexically_relative(place->final_root) : file;
  std::string content = ReadForIndex(source, &stored.by_content);
  struct stat info {};
  if (::stat(source.c_str(), &info) != 0) throw IndexError("The file " + file.string() + " cannot be read.");
  stored.file_time = static_cast<std::int64_t>(info.st_mtime);
  std::string name = file.filename().string();
  stored.title = stored.by_content ? TitleOf(content) : std::string();
  // Also reached by a text file without a single word; its name then serves as title but is not
  // indexed as words.
  if (stored.title.empty()) stored.title = name.substr(0, kMaxTitleLength);

  Xapian::Document doc;
  AddTerms(stored.by_content ? std::string_view(content) : std::string_view(name), &doc);
  *unique_term = PathTerm(stored.path);
  // A boolean term has no weight in the document, so the path does not sway relevance.
  doc.add_boolean_term(*unique_term);
  doc.add_value(kPathSlot, stored.path);
  doc.add_value(kTitleSlot, Term(stored.title));
  doc.add_value(kDateSlot, Xapian::sortable_serialise(static_cast<double>(stored.file_time)));
  doc.set_data(EncodeDocument(stored));
  return doc;
}

}  // namespace

bool BuildIndex(const std::filesystem::path& index_dir,
                const std::vector<std::filesystem::path>& files, std::string* error, const BuildPlace* place) {
  std::error_code ec;
  // Must be asked before the database is opened, which creates the folder; afterwards a failed
  // first build could not be told from a failed update.
  bool created = !std::filesystem::exists(index_dir, ec);
  try {
    if (index_dir.has_parent_path()) std::filesystem::create_directories(index_dir.parent_path());
    Xapian::WritableDatabase db(index_dir.string(), Xapian::DB_CREATE_OR_OPEN | Xapian::DB_BACKEND_GLASS);
    std::string format = db.get_metadata(kFormatKey);
    // An unmarked database is accepted only while it has no documents, which covers one just
    // created; a marked one must carry the same version.
    if (format.empty() ? db.get_doccount() > 0 : format != kFormatVersion) {
      throw IndexError("The folder " + index_dir.string() + " holds another kind of index.");
    }
    // Nothing reaches the disk until the commit; a failure cancels the whole batch.
    db.begin_transaction();
    for (const std::filesystem::path& file : files) {
      std::string unique_term;
      Xapian::Document doc = MakeDocument(file, &unique_term, place);
      // Replaces the document that has this path term or adds a new one, so a file listed twice is
      // stored once.
      db.replace_document(unique_term, doc);
    }
    db.set_metadata(kFormatKey, kFormatVersion);
    db.commit_transaction();
    return true;
  } catch (const IndexError& e) {
    *error = e.what();
  } catch (const Xapian::Error& e) {
    *error = "The full-text index " + index_dir.string() + " failed: " + e.get_msg();
  } catch (const std::exception& e) {
    *error = "The full-text index " + index_dir.string() + " failed: " + e.what();
  }
  // The database object was destroyed when the exception left the try block, so it no longer uses
  // the folder.
  if (created) std::filesystem::remove_all(index_dir, ec);
  return false;
}

}  // namespace nw::fulltext
