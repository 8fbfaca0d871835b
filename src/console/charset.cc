#include "console/charset.h"

#include <iconv.h>

#include <cctype>
#include <optional>

#include "console/cp437.h"

namespace kelmar {
namespace {

// The letters and digits of a set's name, upper case: "UTF8" for "utf-8".
std::string NameKey(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

bool IsUtf8(std::string_view codeset) { return NameKey(codeset) == "UTF8"; }

// The C locale's set, under the names it goes by: it has no glyph beyond ASCII, so it needs no
// conversion, and the character-set modules of the system are not loaded for it.
bool IsAscii(std::string_view codeset) {
  const std::string name = NameKey(codeset);
  return name == "ANSIX341968" || name == "ASCII" || name == "USASCII";
}

// The ASCII stand-in of a glyph the set lacks.
char StandIn(std::uint8_t cp437) {
  switch (cp437) {
    case 179:  // │
    case 186:  // ║
      return '|';
    case 196:  // ─
    case 205:  // ═
      return '-';
    case 176:  // the shades and blocks
    case 177:
    case 178:
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
      return '#';
    default:
      // The lines and blocks in this range were taken above, so 201 (╔) gives '+', while 225 (ß)
      // gives '?'.
      return cp437 >= 180 && cp437 <= 218 ? '+' : '?';  // the other box lines: corners, joints
  }
}

// One conversion of iconv, from one set to another, for single characters.
class Converter {
  inline static const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

 public:
  // An empty name opens nothing.
  Converter(const std::string& to, const std::string& from)
      : cd_(to.empty() || from.empty() ? kNone : iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != kNone; }
  std::optional<std::string> Convert(std::string in) {
    if (!ok()) return std::nullopt;  // iconv would refuse the descriptor as well (EBADF)
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char out[16];
    char* in_at = in.data();
    std::size_t in_left = in.size();
    char* out_at = out;
    std::size_t out_left = sizeof out;
    if (iconv(cd_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0) {
      return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(out_at - out));
  }

 private:
  iconv_t cd_;
};

}  // namespace

TerminalCharset::TerminalCharset() {
  for (int b = 0; b < 256; ++b) typed_[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(b);
}

TerminalCharset::TerminalCharset(std::string_view codeset) : TerminalCharset() {
  utf8_ = IsUtf8(codeset);
  if (utf8_) return;
  const std::string name(codeset);
  // An unnamed set converts nothing: every glyph beyond ASCII is its stand-in, every typed byte
  // beyond ASCII is '?'.
  const std::string converted = IsAscii(codeset) ? std::string() : name;
  Converter to_set(converted, "UTF-8");
  Converter from_set("UTF-8", converted);
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    std::string glyph;
    AppendCp437AsUtf8(byte, glyph);
    char sent = glyph.size() == 1 ? glyph[0] : StandIn(byte);
    if (glyph.size() > 1) {
      std::optional<std::string> in_set = to_set.Convert(glyph);
      // One byte, and never one that an 8-bit terminal takes for a control.
      if (in_set && in_set->size() == 1 && static_cast<std::uint8_t>((*in_set)[0]) >= 160) {
        sent = (*in_set)[0];
      }
    }
    sent_[static_cast<std::size_t>(b)] = sent;
    if (b >= 128) {
      std::optional<std::string> typed = from_set.Convert(std::string(1, static_cast<char>(b)));
      std::optional<Utf8Character> character = typed ? DecodeUtf8(*typed) : std::nullopt;
      std::optional<std::uint8_t> cp437 =
          character ? Cp437ByteOf(character->code_point) : std::nullopt;
      typed_[static_cast<std::size_t>(b)] = cp437.value_or(static_cast<std::uint8_t>('?'));
    }
  }
}

void TerminalCharset::Append(std::uint8_t cp437, std::string& out) const {
  if (utf8_) {
    AppendCp437AsUtf8(cp437, out);
  } else {
    out += sent_[cp437];
  }
}

std::size_t TerminalCharset::Length(std::uint8_t cp437) const {
  if (!utf8_) return 1;
  std::string glyph;
  AppendCp437AsUtf8(cp437, glyph);
  return glyph.size();
}

}  // namespace kelmar
