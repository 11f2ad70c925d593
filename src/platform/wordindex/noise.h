#pragma once
// Stop words of the calling thread. The word index asks IsNoiseWord of every search word.
#include <cstdint>
#include <string>
#include <string_view>

namespace nw::wordindex {

int16_t clear_noise();
// Adds one word; trailing blanks are dropped and letters compare ignoring case.
int16_t index_noise(const std::string& word);

// `word` as the tokenizer gives it (upper case, at most 20 characters).
bool IsNoiseWord(std::string_view word);

}  // namespace nw::wordindex
