// nchost views FILE --save F [--document-version N] and nchost views --load F: the default
// views of a file kept in a small document of name streams, and such a document shown again.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ViewsSaveRequest {
  std::string document;
  int document_version = 6;  // the newest
};

/// The save options after FILE (`--save F`, optionally `--document-version N`); nothing when
/// they are not understood.
std::optional<ViewsSaveRequest> ParseViewsSave(const std::vector<std::string>& options);
/// Saves the default raster, feature-class and table names of the file at `path` into the
/// document; those that the document version cannot keep are left out. 0, or 1 with a message.
int SaveViews(const std::string& path, const ViewsSaveRequest& request);
/// Loads the names of a views document and prints each; 0, or 1 with a message for a damaged
/// or unreadable document.
int LoadViews(const std::string& document);
