// Text encoding between the system's Windows-1251 bytes and UTF-8, the
// encoding of source files, terminals, Qt strings and Linux file names.
//
// Built on iconv. A character that Windows-1251 cannot hold becomes "?".
//
//   Utf8ToCp1251("Корни")  == "\xCA\xEE\xF0\xED\xE8"
//   Cp1251ToUtf8("\xC0")   == "А"
//   Utf8ToCp1251("π")      == "?"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ctg {

// Every byte of Windows-1251 except 0x98 (unassigned) maps to a character;
// 0x98 becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view cp1251);

// Invalid UTF-8 sequences and characters outside Windows-1251 become "?".
std::string Utf8ToCp1251(std::string_view utf8);

// The Windows-1251 code of one Unicode character, or '?' when it has none.
unsigned char Cp1251Code(char32_t ch);

// Converts text in the named codeset (an iconv name, such as a locale's
// CODESET) to UTF-8; nothing when iconv does not know the codeset or the
// text is not valid in it. Used for the user's locale data.
std::optional<std::string> CodesetToUtf8(std::string_view text, const char* codeset);

}  // namespace ctg
