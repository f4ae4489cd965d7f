#pragma once
// Unpacking of the uploaded zip archives.
#include "pkg/errors/Error.h"

#include <string>

namespace archive {

// Unpacks every entry of the archive into the target folder, in the order of the
// archive's central directory. Entry names without any general-purpose flag bit
// are GB18030 (decoded to UTF-8; undecodable names stay as stored); names are
// cleaned with "/" and "\" both as separators. An archive with an entry whose name
// would lie outside the target folder (absolute, with a drive, or leading "..")
// is refused as a whole before anything is written. Folders are created with
// 0777, files with the permission bits the archive records (owner read and write
// always; no set-id or sticky bits; 0666 when none are recorded), less the umask.
errorhandler::Error UnZip(const std::string& zipFile, const std::string& targetFolder);

// The cleaned form of an entry name ("." parts removed, ".." parts resolved,
// repeated separators merged; "/" and "\" both separators; the result uses "/").
std::string CleanEntryName(const std::string& name);
// Whether a cleaned name stays inside the folder it is unpacked into.
bool IsLocalEntryName(const std::string& cleaned);

}  // namespace archive
