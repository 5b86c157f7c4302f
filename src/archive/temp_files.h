#pragma once
// Temporary files for members taken out of archives: created exclusively in a folder of the user's
// own (mode 0700), registered for this process, and listed in a record file there so that a run
// that ended abnormally leaves nothing behind after the next start.
#include <string>
#include <vector>

struct TempFileRecord {
    std::string path;     // empty when no file could be created
    std::string category; // the name prefix
};

inline constexpr const char* TEMP_RECORD_FILE_NAME = "VexloraTempFileRecords";

// The folder: $TMPDIR (or /tmp) + "/vexlora-<uid>", made 0700 and checked to be ours and no link.
// Tests point it elsewhere; an empty text goes back to the default.
void TempFiles_SetFolder(const std::string& folder);
// Empty with why set when the folder is unusable (another user's, a link, open to others).
std::string TempFiles_Folder(std::string* why = nullptr);

// "<folder>/<prefix><4 hex digits><extension>"; prefix and extension keep only letters and digits
// (the extension its dot), empty ones take "vexlora" and ".tmp".
TempFileRecord TempFiles_Create(const std::string& prefix, const std::string& extension);
TempFileRecord TempFiles_CreateRegistered(const std::string& prefix, const std::string& extension);
// True when the file is gone and its record removed; path is then cleared.
bool TempFiles_Delete(std::string& path, bool reportFailure);
void TempFiles_Record(const std::string& path);
bool TempFiles_Forget(const std::string& path);
void TempFiles_Release(const std::string& path);
void TempFiles_ReleaseCategory(const std::string& category);
// Deletes every recorded file that has our own name pattern inside our folder; other recorded
// paths are dropped from the record and left alone.
void TempFiles_CleanupStale();
void TempFiles_ReleaseAll();
const std::vector<TempFileRecord>& TempFiles_Registry();
// The recorded paths, File0 first.
std::vector<std::string> TempFiles_RecordedPaths();
// Whether a path is one of ours: directly in the folder and named by our pattern.
bool TempFiles_IsOwnName(const std::string& path);
