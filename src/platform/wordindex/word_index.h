#pragma once
// The word index: searches over WORD, MATR and THES of one location, combined on a stack into
// one request whose hit list (sorted internal numbers) the result pages walk. Request, options,
// important words and hit list belong to the calling thread; an estimate replaces the previous
// hit list of that thread.
//
// Our meanings of what callers pass: index_option(a, b, c, syn): a = 1 lets "word*" search by
// prefix; b is not used; c (0 to 9) is the least length of a significant word; syn != 0 adds the
// THES equivalents of each word (THES 15/60, separated by blanks or commas). index_start(n): hits
// below n are left out (n <= 1: none). Fields: 0 files, 1 document abstracts, 2 document
// authors, 3 boxes. A word is significant unless it is a stop word or shorter than c; important
// words are always significant. A search line with no significant word is neutral: it leaves
// the other side of AND, OR and NOT as it is, and an estimate of nothing else answers -1.
// Phrases find the records holding all their words; index_check then wants them in order.
//
// Each estimate's request and hits are also kept as a HitList that never changes, so a caller
// that must walk its own search (a sign-on object's pages) keeps that list, whatever later
// estimates on the thread do.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/recfile/fcb.h"

namespace nw::wordindex {

// 0, or 3 when the three blocks are not open at one location. Starts a fresh request; the
// previous hit list stays until the next estimate.
int16_t index_open(recfile::FCB& matr, recfile::FCB& word, recfile::FCB& thes);
// Forgets the files only: the hit list stays for the pages still to come.
int16_t index_close();

int16_t clear_important();
int16_t index_important(const std::string& word);
int16_t index_option(int16_t a, int16_t b, int16_t c, int16_t syn);
int16_t index_start(int32_t n);

// 0 done; -2 the files failed; -3 not open; -5 unknown field.
int16_t index_search(const std::string& text, int16_t field, int16_t phrase);
// 0 done; -4 fewer than two results to combine.
int16_t index_and();
int16_t index_or();
int16_t index_not();

// -1 no significant words (the hit list becomes empty); else 0 and count = the latest result's
// hits, which become the hit list.
int16_t index_estimate(int32_t& count);
// pos = the first hit after pos, or 0 when none is left. No hidden cursor.
int16_t index_next(int32_t& pos);
// 1 the row matches the request, 0 it does not, -3 there is no request. Needs no files.
int16_t index_check(const std::string& text);

// The request and hits of one estimate, with the stop words, important words and least word
// length it was made with, so that it judges rows later as it did when it was made.
struct HitList;
using HitListPtr = std::shared_ptr<const HitList>;

// The hit list of the thread's latest index_estimate; null before the first.
HitListPtr index_hits();
// index_next and index_check on a given list; a null list has no hits and no request.
int16_t index_next(const HitListPtr& list, int32_t& pos);
int16_t index_check(const HitListPtr& list, const std::string& text);

}  // namespace nw::wordindex
