#pragma once
// Replacing a table file that readers hold open. Windows refuses to rename a file over one that is
// open, whatever the open shared, and Wine does too; but a file whose every opener shares delete may
// itself be renamed. So the file in place is first moved aside under a fresh name, the new file takes
// its name, and the old one is deleted: it goes once its last reader closes, and until then the
// readers read it whole. Between the two moves the name is briefly missing; the opens below cover
// that moment and a crash inside it.

#include <string>
#include <vector>

namespace vellumark::platform {

// Puts `from` in place of `to` past readers that share delete. False, with the system's error as the
// last error and both files as they were, when `to` cannot be moved aside (a holder that does not
// share delete) or `from` cannot take its place.
bool ReplacePastReaders(const std::wstring& from, const std::wstring& to);

// The files set aside from `to` that are still there: those readers still hold, already deleted
// (they open no more), or one left by a crash between the two moves.
std::vector<std::wstring> SetAsideFiles(const std::wstring& to);

// After a crash between the two moves `to` is missing and its old file lies aside: puts it back.
// True when a file was put back.
bool PutBackSetAside(const std::wstring& to);

}  // namespace vellumark::platform
