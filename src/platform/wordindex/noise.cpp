#include "platform/wordindex/noise.h"

#include <set>

#include "platform/recfile/cp1252.h"
#include "platform/wordindex/tokenize.h"

namespace nw::wordindex {
namespace {

thread_local std::set<std::string, std::less<>> t_noise;

}  // namespace

int16_t clear_noise() {
  t_noise.clear();
  return 0;
}

int16_t index_noise(const std::string& word) {
  std::string w = NormalizeWord(word);
  if (!w.empty()) t_noise.insert(std::move(w));
  return 0;
}

bool IsNoiseWord(std::string_view word) { return t_noise.find(word) != t_noise.end(); }

}  // namespace nw::wordindex
