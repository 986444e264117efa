/*
 * Expands printf-style wide format strings into a caller's buffer. wvsprintfW parses each
 * conversion in a fixed order (flags, width, precision, size prefix, letter), fetches the matching
 * argument and collects the result in a local string through Digits and PutPadded. The buffer is
 * written once at the end, after the text has been cut to the limit. wsprintfW only wraps its
 * variable arguments for it.
 */
#include "win/format.h"

#include <string>

namespace {
// Counts the terminator, so at most 1023 characters of text reach the buffer.
constexpr size_t kMaxOutput = 1024;

// A body longer than width makes fill negative and is written whole. Left alignment fills with
// blanks whatever pad says, since zeros after a number would change its value.
void PutPadded(std::u16string& out, const std::u16string& body, int width, bool left, char16_t pad) {
  const int fill = width - static_cast<int>(body.size());
  if (!left && fill > 0) out.append(static_cast<size_t>(fill), pad);
  out += body;
  if (left && fill > 0) out.append(static_cast<size_t>(fill), u' ');
}

std::u16string Digits(unsigned long long v, unsigned base, bool upper) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(set[v % base]));
    v /= base;
  } while (v);
  return s;
}
}  // namespace

int wvsprintfW(LPWSTR buffer, LPCWSTR format, va_list args) {
  if (buffer == nullptr || format == nullptr) return 0;
  std::u16string out;
  for (const char16_t* p = format; *p; ++p) {
    if (*p != u'%') {
      out.push_back(*p);
      continue;
    }
    // p now stands on the character after the percent sign, which may already be the terminator;
    // the parsing below stops there by itself.
    ++p;
    if (*p == u'%') {
      out.push_back(u'%');
      continue;
    }
    bool left = false;
    char16_t pad = u' ';
    for (; *p == u'-' || *p == u'0'; ++p) {
      if (*p == u'-') left = true;
      if (*p == u'0') pad = u'0';
    }
    int width = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + (*p - u'0');
    int precision = -1;
    if (*p == u'.') {
      precision = 0;
      for (++p; *p >= u'0' && *p <= u'9'; ++p) precision = precision * 10 + (*p - u'0');
    }
    bool wide_64 = false;
    if (*p == u'l' || *p == u'h') {
      ++p;  // 'l' and 'h' keep 32 bits, as on the host
    } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
      wide_64 = true;
      p += 3;
    }
    if (left) pad = u' ';
    switch (*p) {
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        std::u16string body = s ? std::u16string(s) : std::u16string(u"(null)");
        if (precision >= 0 && body.size() > static_cast<size_t>(precision)) body.resize(static_cast<size_t>(precision));
        PutPadded(out, body, width, left, u' ');
        break;
      }
      case u'S': {
        const char* s = va_arg(args, const char*);
        std::u16string body;
        // Each byte becomes one character; going through unsigned char keeps bytes above 0x7F from
        // being sign-extended.
        for (; s && *s; ++s) body.push_back(static_cast<unsigned char>(*s));
        PutPadded(out, body, width, left, u' ');
        break;
      }
      case u'c':
        PutPadded(out, std::u16string(1, static_cast<char16_t>(va_arg(args, int))), width, left, u' ');
        break;
      case u'd':
      case u'i': {
        long long v = wide_64 ? va_arg(args, long long) : va_arg(args, int);
        // Negating in unsigned arithmetic gives the right magnitude even for the most negative
        // value, where a signed negation would overflow.
        std::u16string body = Digits(v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v), 10, false);
        if (v < 0) {
          // The sign goes before zeros but after blanks: -42 gives "-0042" for %05d and "  -42"
          // for %5d.
          if (pad == u'0') {
            out.push_back(u'-');
            PutPadded(out, body, width - 1, left, pad);
          } else {
            PutPadded(out, u"-" + body, width, left, pad);
          }
        } else {
          PutPadded(out, body, width, left, pad);
        }
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        unsigned long long v = wide_64 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
        unsigned base = *p == u'u' ? 10 : 16;
        PutPadded(out, Digits(v, base, *p == u'X'), width, left, pad);
        break;
      }
      case u'\0':
        // The format ended inside a conversion. Stepping back lets the loop's own increment land
        // on the terminator again and stop.
        --p;
        break;
      default:
        out.push_back(*p);
        break;
    }
    // Ends the format loop, not the switch; literal characters skip this test, so the cut below is
    // still needed.
    if (out.size() >= kMaxOutput) break;
  }
  if (out.size() > kMaxOutput - 1) out.resize(kMaxOutput - 1);
  for (size_t i = 0; i < out.size(); ++i) buffer[i] = out[i];
  buffer[out.size()] = u'\0';
  return static_cast<int>(out.size());
}

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(buffer, format, args);
  va_end(args);
  return n;
}
