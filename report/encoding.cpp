#include "encoding.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>

namespace ctg {

namespace {

// One iconv descriptor per direction, opened once; iconv descriptors carry
// state, so each conversion holds the direction's lock.
class Converter {
public:
    Converter(const char* to, const char* from, bool utf8Input)
        : cd_(iconv_open(to, from)), utf8Input_(utf8Input) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts text; an input sequence that cannot be converted (invalid, or
    // not representable) is skipped whole and replaced by `replacement`.
    std::string Convert(std::string_view text, std::string_view replacement) {
        std::lock_guard<std::mutex> lock(mutex_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        out.reserve(text.size() * 2 + 4);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char buffer[4096];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: the rejected sequence becomes one replacement.
            out.append(replacement);
            const size_t skip = RejectedLength(in, inLeft);
            in += skip;
            inLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    // How many bytes make up the sequence that iconv rejected at `in`: one
    // byte of single-byte input; for UTF-8 the lead byte and the continuation
    // bytes that belong to it, but never a byte that could start the next
    // character (a truncated sequence must not swallow the letter after it).
    size_t RejectedLength(const char* in, size_t inLeft) const {
        if (!utf8Input_) return 1;
        const unsigned char lead = static_cast<unsigned char>(in[0]);
        size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF) length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
        size_t skip = 1;
        while (skip < length && skip < inLeft &&
               (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80)
            ++skip;
        return skip;
    }

    iconv_t cd_;
    std::mutex mutex_;
    bool utf8Input_;
};

Converter& ToUtf8() {
    static Converter c("UTF-8", "CP1251", false);
    return c;
}

Converter& ToCp1251() {
    static Converter c("CP1251", "UTF-8", true);
    return c;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) { return ToUtf8().Convert(cp1251, "\xEF\xBF\xBD"); }

std::string Utf8ToCp1251(std::string_view utf8) {
    // A multi-byte sequence that iconv rejects part-way may leave a partial
    // sequence; the converter skips the whole of it and writes one "?".
    return ToCp1251().Convert(utf8, "?");
}

unsigned char Cp1251Code(char32_t ch) {
    std::string utf8;
    if (ch < 0x80) {
        utf8 += static_cast<char>(ch);
    } else if (ch < 0x800) {
        utf8 += static_cast<char>(0xC0 | (ch >> 6));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (ch >> 12));
        utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x110000) {
        utf8 += static_cast<char>(0xF0 | (ch >> 18));
        utf8 += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        return '?';
    }
    const std::string out = Utf8ToCp1251(utf8);
    return out.size() == 1 ? static_cast<unsigned char>(out[0]) : static_cast<unsigned char>('?');
}

std::optional<std::string> CodesetToUtf8(std::string_view text, const char* codeset) {
    const iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    bool ok = true;
    while (ok && inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        ok = rc != static_cast<size_t>(-1) || errno == E2BIG;
    }
    if (ok) {  // flush a stateful codeset's shift sequence
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        ok = iconv(cd, nullptr, nullptr, &o, &oLeft) != static_cast<size_t>(-1);
        out.append(buffer, static_cast<size_t>(o - buffer));
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

}  // namespace ctg
