// What the commands of nchost share: their error line, the checks of a file named on the
// command line, and the texts of a string list.
#pragma once

#include <string>
#include <vector>

#include "com/com_ptr.h"
#include "com/types.h"

struct IStringArray;
struct IWorkspace;

namespace nchost {

/// Prints "nchost: MESSAGE" on standard error; `code` (the exit code, 2 for refused arguments).
int Fail(const std::string& message, int code = 1);

/// Why the file at `path` cannot be opened ("cannot open PATH: no such file", "...: is a
/// directory", "...: permission denied"); empty when it can be tried. An address (a text with
/// "://") is no file name: the module opens it itself.
std::string FileProblem(const std::string& path);

/// The message for a file the module refused: "PATH is not a netCDF file".
std::string NotNetCDF(const std::string& path);

/// An HRESULT as a user quotes it: "0x80004005".
std::string ErrorCode(HRESULT hr);

/// The file or address at `path` opened through the host's netCDF workspace factory, as the host
/// opens it (so a view's workspace name finds this workspace again); null when it does not open.
ComPtr<IWorkspace> OpenWorkspace(const std::string& path);

/// The elements of a string list, in order; empty for a null list.
std::vector<std::string> Texts(IStringArray* list);

/// The non-empty parts of a text between its commas.
std::vector<std::string> Split(const std::string& text);

/// The dimension and index of a `--select DIM=INDEX` argument; false for a text of another
/// form.
bool ParseSelection(const std::string& text, std::string& dimension, LONG& index);

/// A new host string array of the texts (null when none can be made).
ComPtr<IStringArray> List(const std::vector<std::string>& texts);

/// The shortest text that reads back as the same number (in its own type for a float).
std::string Number(double value);
std::string Number(float value);

/// Whether `texts` holds `text`.
bool Contains(const std::vector<std::string>& texts, const std::string& text);

/// Whether two paths name one file, also when one of them does not exist yet: an export
/// replaces its output before the view reads its source.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace nchost
