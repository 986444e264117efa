/*
 * Helpers that sit between the command line and the module: checks on file names and arguments,
 * one way to open a workspace, and conversions between standard strings and the host's string
 * objects. Text is UTF-8 on the command side and UTF-16 on the module side, so each crossing
 * converts it. Failures come back as an empty text, a null pointer or false, which leaves it to
 * the calling command to word the error and choose the exit code, usually through Fail.
 */
#include "command_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "com/com_ptr.h"
#include "host/arrays.h"
#include "host/property_set.h"
#include "host/workspace.h"
#include "nimbara/clsids.h"
#include "qmbase/create_instance.h"
#include "qmbase/string.h"

namespace nchost {

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "nchost: %s\n", message.c_str());
  return code;
}

// The directory test has to come before the access test, because a readable directory would pass
// the latter and be reported as fit to open.
std::string FileProblem(const std::string& path) {
  if (path.find("://") != std::string::npos) return "";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "cannot open " + path + ": no such file";
  if (S_ISDIR(st.st_mode)) return "cannot open " + path + ": is a directory";
  if (::access(path.c_str(), R_OK) != 0) return "cannot open " + path + ": permission denied";
  return "";
}

std::string NotNetCDF(const std::string& path) { return path + " is not a netCDF file"; }

std::string ErrorCode(HRESULT hr) {
  // Ten characters and the terminator are used. The cast gives %X the unsigned value it expects,
  // since an HRESULT is signed and failures are negative.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

ComPtr<IWorkspace> OpenWorkspace(const std::string& path) {
  ComPtr<IWorkspaceFactory> factory;
  ComPtr<IPropertySet> properties;
  if (FAILED(qm::QmCreateInstance(CLSID_NetCDFWorkspaceFactory, factory.put())) ||
      FAILED(qm::QmCreateInstance(CLSID_PropertySet, properties.put())))
    return nullptr;
  qm::BString key(u"DATABASE");
  properties->SetProperty(key.get(), qm::Variant::Text(qm::Utf8ToUtf16(path)));
  ComPtr<IWorkspace> workspace;
  if (FAILED(factory->Open(properties.get(), workspace.put()))) return nullptr;
  return workspace;
}

std::vector<std::string> Texts(IStringArray* list) {
  std::vector<std::string> texts;
  LONG count = 0;
  if (list == nullptr || FAILED(list->get_Count(&count))) return texts;
  for (LONG i = 0; i < count; ++i) {
    qm::BString text;
    // An element that cannot be read is left out, so the result can be shorter than the list and
    // its positions need not match the list's.
    if (SUCCEEDED(list->get_Element(i, text.put()))) texts.push_back(text.ToUtf8());
  }
  return texts;
}

namespace {

// Keeping the argument's own type matters: 0.1f gives "0.1", while the same value widened to
// double would give "0.10000000149011612".
template <class T>
std::string ShortestText(T value) {
  // The longest shortest form of a double, such as -1.7976931348623157e+308, takes 24 characters.
  // to_chars writes no terminator, so the string is built from the two pointers.
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::string Number(double value) { return ShortestText(value); }
std::string Number(float value) { return ShortestText(value); }

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // This compares the files themselves, so links to one file match under different names. It
  // cannot answer when a path does not exist, and then the normalised paths below decide.
  if (std::filesystem::equivalent(a, b, ec) && !ec) return true;
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    // For "a,,b," the parts begin at 0, 2, 3 and 5. Those at 2 and 5 are empty and dropped,
    // leaving "a" and "b". A begin equal to the length is still valid for substr.
    const size_t comma = text.find(',', begin);
    const std::string part = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
    if (!part.empty()) parts.push_back(part);
    if (comma == std::string::npos) return parts;
    begin = comma + 1;
  }
}

bool ParseSelection(const std::string& text, std::string& dimension, LONG& index) {
  const size_t equals = text.find('=');
  char* end = nullptr;
  const long value = equals == std::string::npos ? 0 : std::strtol(text.c_str() + equals + 1, &end, 10);
  // "time=3" passes with 3, while "=3" has no name and "time=3x" stops at the x. Both outputs stay
  // untouched when the text is refused.
  if (equals == std::string::npos || equals == 0 || end == nullptr || *end != '\0') return false;
  dimension = text.substr(0, equals);
  index = static_cast<LONG>(value);
  return true;
}

ComPtr<IStringArray> List(const std::vector<std::string>& texts) {
  ComPtr<IStringArray> list;
  if (FAILED(qm::QmCreateInstance(CLSID_StringArray, list.put()))) return nullptr;
  for (const std::string& text : texts) list->Add(qm::BString(qm::Utf8ToUtf16(text)).get());
  return list;
}

}  // namespace nchost
