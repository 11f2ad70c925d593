#pragma once
// Stop words of the calling thread. The word index asks IsNoiseWord of every search word.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace nw::wordindex {

int16_t clear_noise();
// Adds one word; trailing blanks are dropped and letters compare ignoring case.
int16_t index_noise(const std::string& word);

// `word` as the tokenizer gives it (upper case, at most 20 characters).
bool IsNoiseWord(std::string_view word);

using NoiseSet = std::set<std::string, std::less<>>;
// The stop words as they are now; later calls of clear_noise and index_noise leave it as it is.
std::shared_ptr<const NoiseSet> NoiseWords();

}  // namespace nw::wordindex
