#pragma once

#include <string>
#include <vector>

namespace core {

// The candidate a misspelt name most likely meant ("Sene" -> "Scene"), or
// empty when none is close: at most a third of the name's letters differ,
// and case alone always counts as close.
std::string NearestName(const std::string& name, const std::vector<std::string>& candidates);

// " (did you mean 'Scene'?)" for a message, or empty.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace core
