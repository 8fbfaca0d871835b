#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace kelmar {

/// The names of a directory's entries, packed one after another in large blocks: a folder of
/// many thousands of names costs little more than their bytes, with no allocation for each
/// name and no copy of all of them as the list grows. Indices follow the order of push_back.
/// A name is at most NAME_MAX bytes, far less than a block (and is cut to a block's size).
class NameList {
 public:
  NameList() = default;
  NameList(const std::vector<std::string>& names);  // NOLINT: a list of strings serves as one
  NameList(std::initializer_list<std::string_view> names);

  void push_back(std::string_view name);
  void emplace_back(std::string_view name) { push_back(name); }
  /// Takes out the name at `index`; the indices after it move down by one.
  void erase(std::size_t index);

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  std::string_view operator[](std::size_t index) const;
  /// The names as strings, in order.
  std::vector<std::string> ToStrings() const;

 private:
  static constexpr std::size_t kBlockBytes = 64 * 1024;
  static constexpr std::size_t kLongName = 255;  // the first length byte of a longer name
  static constexpr std::size_t kLongLengthBytes = 3;

  // Vectors rather than unique_ptr arrays: <memory> needs glibc's extensions, and this header
  // reaches the one file that is built without them in the portable build.
  std::vector<std::vector<char>> blocks_;
  std::size_t used_ = 0;  // of the last block
  // Where each name begins: its block times 2^16 plus its offset, at its length. In pieces, so
  // that it grows without a copy of all.
  std::deque<std::uint32_t> starts_;
};

}  // namespace kelmar
