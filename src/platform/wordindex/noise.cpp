#include "platform/wordindex/noise.h"

#include "platform/recfile/cp1252.h"
#include "platform/wordindex/tokenize.h"

namespace nw::wordindex {
namespace {

// Shared with the hit lists that snapshot it, so it is copied before a change while they hold it.
thread_local std::shared_ptr<NoiseSet> t_noise = std::make_shared<NoiseSet>();

}  // namespace

int16_t clear_noise() {
  t_noise = std::make_shared<NoiseSet>();
  return 0;
}

int16_t index_noise(const std::string& word) {
  std::string w = NormalizeWord(word);
  if (w.empty()) return 0;
  if (t_noise.use_count() > 1) t_noise = std::make_shared<NoiseSet>(*t_noise);
  t_noise->insert(std::move(w));
  return 0;
}

bool IsNoiseWord(std::string_view word) { return t_noise->find(word) != t_noise->end(); }

std::shared_ptr<const NoiseSet> NoiseWords() { return t_noise; }

}  // namespace nw::wordindex
