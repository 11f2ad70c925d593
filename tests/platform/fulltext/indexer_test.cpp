/*
 * Builds real Xapian indexes in temporary folders and reads them back to check what the indexer
 * stored, replaced or refused. Each test writes its own files, runs a build, then opens the
 * database afresh, because an open Xapian reader keeps showing the revision it opened. A document
 * is found through the term made from its stored path, so that term links a file on disk to its
 * single entry. The failure tests compare the exact error text as well as the state left on disk.
 */
#include "platform/fulltext/indexer.h"

#include <xapian.h>

#include "platform/fulltext/corpus.h"
#include "platform/fulltext/index_format.h"

namespace nw::fulltext {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Looks the file up by its path term, which is made from the stored form of the path and not the
// local one, and decodes the first document listed under it.
StoredDocument StoredFor(const std::filesystem::path& index, const std::filesystem::path& file) {
  Xapian::Database db(index.string());
  std::string term = PathTerm(StoredPath(file));
  auto it = db.postlist_begin(term);
  EXPECT_NE(it, db.postlist_end(term)) << file;
  return DecodeDocument(db.get_document(*it).get_data()).value();
}

TEST(IndexerTest, RecordsPathTitleDateAndKind) {
  TempDir dir;
  auto img = dir.path() / "img";
  auto text = WriteFile(img / "00000003/00000118.TXT", "\n  \n  Minutes of\tthe board  \nbody\n", 1500000000);
  auto empty = WriteFile(img / "00000003/00000119.TXT", "", 1500000001);
  // The explicit length of 14 keeps the two zero bytes and the word after them; without it the
  // string would end after "%PDF".
  auto binary = WriteFile(img / "00000003/00000120.PDF", std::string("%PDF\0\0 Minutes", 14));
  auto index = dir.path() / "lib/isys";
  testing::BuildOrFail(index, {text, empty, binary});

  StoredDocument doc = StoredFor(index, text);
  EXPECT_EQ(doc.path, StoredPath(text));
  // The 22 characters are a separator, 8 digits, a separator and the 12 of "00000118.TXT".
  EXPECT_EQ(doc.path.substr(doc.path.size() - 22), "\\00000003\\00000118.TXT");
  // The title is the first line that is not blank, trimmed, with its tab turned into a space.
  EXPECT_EQ(doc.title, "Minutes of the board");
  EXPECT_EQ(doc.file_time, 1500000000);
  EXPECT_TRUE(doc.by_content);
  EXPECT_EQ(StoredFor(index, empty).title, "00000119.TXT");
  StoredDocument pdf = StoredFor(index, binary);
  EXPECT_FALSE(pdf.by_content);
  EXPECT_EQ(pdf.title, "00000120.PDF");

  Xapian::Database db(index.string());
  EXPECT_EQ(db.get_doccount(), 3u);
  EXPECT_EQ(db.get_termfreq("minutes"), 1u);  // the PDF's content is not read
  EXPECT_EQ(db.get_termfreq("00000120"), 1u);
}

TEST(IndexerTest, ReindexingReplacesAndKeepsTheDocumentNumber) {
  TempDir dir;
  auto file = WriteFile(dir.path() / "img/00000001/00000001.TXT", "first words\n");
  auto index = dir.path() / "isys";
  testing::BuildOrFail(index, {file});
  Xapian::docid before = *Xapian::Database(index.string()).postlist_begin(PathTerm(StoredPath(file)));
  WriteFile(file, "second words\n");
  // The same file listed twice in one build must still give one document.
  testing::BuildOrFail(index, {file, file});
  Xapian::Database db(index.string());
  EXPECT_EQ(db.get_doccount(), 1u);
  EXPECT_EQ(*db.postlist_begin(PathTerm(StoredPath(file))), before);
  EXPECT_EQ(db.get_termfreq("first"), 0u);
  EXPECT_EQ(db.get_termfreq("second"), 1u);
}

TEST(IndexerTest, BadInputChangesNothing) {
  TempDir dir;
  auto good = WriteFile(dir.path() / "img/00000001/00000001.TXT", "kept\n");
  auto later = WriteFile(dir.path() / "img/00000001/00000002.TXT", "later\n");
  // At 260 characters the name alone passes the limit of 255, however short the temporary folder's
  // path is.
  std::string long_name(260, 'n');
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {"img/00000001/00000001.TXT", "The file img/00000001/00000001.TXT is not given by an absolute path."},
      {dir.path() / "missing.TXT", "The file " + (dir.path() / "missing.TXT").string() + " is not a readable regular file."},
      {dir.path() / "img", "The file " + (dir.path() / "img").string() + " is not a readable regular file."},
      {dir.path() / "a\\b.TXT", "The file " + (dir.path() / "a\\b.TXT").string() + " has a \\ in its path, which stored paths use as separator."},
      {dir.path() / long_name, "The path of " + (dir.path() / long_name).string() + " is longer than 255 characters."},
  };
  for (const auto& [bad, message] : cases) {
    std::string error;
    auto fresh = dir.path() / "fresh/isys";
    EXPECT_FALSE(BuildIndex(fresh, {good, bad}, &error));
    EXPECT_EQ(error, message);
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "a failed first build leaves no index";
  }

  auto index = dir.path() / "isys";
  testing::BuildOrFail(index, {good});
  std::string error;
  // The valid file comes first, so finding no trace of it shows that a failed build keeps none of
  // its work.
  EXPECT_FALSE(BuildIndex(index, {later, dir.path() / "missing.TXT"}, &error));
  Xapian::Database db(index.string());
  EXPECT_EQ(db.get_doccount(), 1u);
  EXPECT_EQ(db.get_termfreq("later"), 0u);
}

TEST(IndexerTest, RefusesAnotherKindOfIndex) {
  TempDir dir;
  auto foreign = dir.path() / "isys";
  {
    // The block closes the writer, which commits the document and releases the write lock before
    // the build starts.
    Xapian::WritableDatabase db(foreign.string(), Xapian::DB_CREATE);
    db.add_document(Xapian::Document());
  }
  std::string error;
  EXPECT_FALSE(BuildIndex(foreign, {WriteFile(dir.path() / "a/b.TXT", "x\n")}, &error));
  EXPECT_EQ(error, "The folder " + foreign.string() + " holds another kind of index.");
  EXPECT_TRUE(std::filesystem::exists(foreign));
  EXPECT_EQ(Xapian::Database(foreign.string()).get_doccount(), 1u);
}

}  // namespace
}  // namespace nw::fulltext
