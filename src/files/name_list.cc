#include "files/name_list.h"

#include <cstring>

namespace kelmar {

NameList::NameList(const std::vector<std::string>& names) {
  starts_.reserve(names.size());
  for (const std::string& name : names) push_back(name);
}

NameList::NameList(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) push_back(name);
}

void NameList::push_back(std::string_view name) {
  name = name.substr(0, kBlockBytes - kLengthBytes);
  const std::size_t needed = kLengthBytes + name.size();
  if (blocks_.empty() || used_ + needed > kBlockBytes) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  at[0] = static_cast<char>(name.size() & 0xFF);
  at[1] = static_cast<char>(name.size() >> 8);
  std::memcpy(at + kLengthBytes, name.data(), name.size());
  starts_.push_back(static_cast<std::uint32_t>(((blocks_.size() - 1) << 16) | used_));
  used_ += needed;
}

void NameList::erase(std::size_t index) {
  starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::string_view NameList::operator[](std::size_t index) const {
  const std::uint32_t start = starts_[index];
  const char* at = blocks_[start >> 16].get() + (start & 0xFFFFu);
  const std::size_t length = static_cast<unsigned char>(at[0]) |
                             (static_cast<std::size_t>(static_cast<unsigned char>(at[1])) << 8);
  return {at + kLengthBytes, length};
}

std::vector<std::string> NameList::ToStrings() const {
  std::vector<std::string> names;
  names.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) names.emplace_back((*this)[i]);
  return names;
}

}  // namespace kelmar
