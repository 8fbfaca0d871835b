// DecodeKey on any bytes, taken key by key as the key reader takes them. Bytes arrive in pieces,
// so a key decided from the first bytes of a sequence must be the key that the whole sequence
// gives, and waiting for more (complete false) must never change a key once it is decided.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "input/keys.h"

namespace {

// Longer than any sequence the decoder knows.
constexpr std::size_t kLongestPrefix = 48;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelmar::DecodedKey;
  using kelmar::DecodeKey;
  if (size == 0) return 0;
  // The first byte is the terminal's erase byte (0: none).
  const std::uint8_t erase = data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  while (!bytes.empty()) {
    const std::optional<DecodedKey> whole = DecodeKey(bytes, true, erase);
    FUZZ_CHECK(whole.has_value());
    FUZZ_CHECK(whole->length >= 1 && whole->length <= bytes.size());
    const std::optional<DecodedKey> waiting = DecodeKey(bytes, false, erase);
    FUZZ_CHECK(!waiting || *waiting == *whole);

    for (std::size_t n = 1; n <= std::min(bytes.size(), kLongestPrefix); ++n) {
      const std::string_view prefix = bytes.substr(0, n);
      const std::optional<DecodedKey> decided = DecodeKey(prefix, false, erase);
      if (decided) {
        FUZZ_CHECK(decided->length >= 1 && decided->length <= n);
        FUZZ_CHECK(*decided == *whole);
        FUZZ_CHECK(DecodeKey(prefix, true, erase) == decided);
      } else {
        // An unfinished sequence is decided once no more bytes come.
        const std::optional<DecodedKey> forced = DecodeKey(prefix, true, erase);
        FUZZ_CHECK(forced.has_value() && forced->length >= 1 && forced->length <= n);
      }
    }
    bytes.remove_prefix(whole->length);
  }
  return 0;
}
