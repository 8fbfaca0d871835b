#include "files/name_list.h"

#include <cstring>

namespace kelmar {

NameList::NameList(const std::vector<std::string>& names) {
  for (const std::string& name : names) push_back(name);
}

NameList::NameList(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) push_back(name);
}

void NameList::push_back(std::string_view name) {
  name = name.substr(0, kBlockBytes - kLongLengthBytes);
  // One byte for the length of a name shorter than kLongName, as nearly all are; three else.
  const bool long_name = name.size() >= kLongName;
  const std::size_t needed = (long_name ? kLongLengthBytes : 1) + name.size();
  if (blocks_.empty() || used_ + needed > kBlockBytes) {
    blocks_.emplace_back(kBlockBytes);
    used_ = 0;
  }
  char* at = blocks_.back().data() + used_;
  starts_.push_back(static_cast<std::uint32_t>(((blocks_.size() - 1) << 16) | used_));
  used_ += needed;
  if (long_name) {
    *at++ = static_cast<char>(kLongName);
    *at++ = static_cast<char>(name.size() & 0xFF);
    *at++ = static_cast<char>(name.size() >> 8);
  } else {
    *at++ = static_cast<char>(name.size());
  }
  std::memcpy(at, name.data(), name.size());
}

void NameList::erase(std::size_t index) {
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string_view NameList::operator[](std::size_t index) const {
  const std::uint32_t start = starts_[index];
  const auto* at =
      reinterpret_cast<const unsigned char*>(blocks_[start >> 16].data() + (start & 0xFFFFu));
  std::size_t length = *at++;
  if (length == kLongName) {
    length = at[0] | (static_cast<std::size_t>(at[1]) << 8);
    at += 2;
  }
  return {reinterpret_cast<const char*>(at), length};
}

std::vector<std::string> NameList::ToStrings() const {
  std::vector<std::string> names;
  names.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) names.emplace_back((*this)[i]);
  return names;
}

}  // namespace kelmar
